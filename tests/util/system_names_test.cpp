/*
 * Tests that the user and computer names read from the Env are cut at the first zero byte and to
 * at most 255 bytes. Each becomes the empty text when the Env call throws.
 */
#include "util/system_names.h"

#include <stdexcept>

#include <gtest/gtest.h>

#include "platform/env_wrapper.h"

namespace inxbld::util {
namespace {

// Gives fixed names, or raises when asked to.
class NamesEnv : public platform::EnvWrapper {
 public:
  NamesEnv(std::string user, std::string computer, bool raise = false)
      : EnvWrapper(nullptr), user_(std::move(user)), computer_(std::move(computer)),
        raise_(raise) {}
  std::string UserName() override {
    if (raise_) throw std::runtime_error("no user");
    return user_;
  }
  std::string ComputerName() override {
    if (raise_) throw std::runtime_error("no computer");
    return computer_;
  }

 private:
  std::string user_, computer_;
  bool raise_;
};

TEST(SystemNamesTest, NamesComeFromTheSystem) {
  NamesEnv env("admin", "VELORA-SRV");
  EXPECT_EQ(UserNameText(env), "admin");
  EXPECT_EQ(ComputerNameText(env), "VELORA-SRV");
}

TEST(SystemNamesTest, AFailingCallGivesTheEmptyText) {
  NamesEnv env("admin", "VELORA-SRV", /*raise=*/true);
  // The exception from the Env is caught inside the helpers, which then return the empty text.
  EXPECT_EQ(UserNameText(env), "");
  EXPECT_EQ(ComputerNameText(env), "");
}

TEST(SystemNamesTest, TextEndsAtTheFirstZeroAndFitsTheBuffer) {
  NamesEnv env(std::string("adm\0in", 6), std::string(300, 'C'));
  EXPECT_EQ(UserNameText(env), "adm");
  // The 300-byte computer name comes back as its first 255 bytes.
  EXPECT_EQ(ComputerNameText(env), std::string(255, 'C'));
}

}  // namespace
}  // namespace inxbld::util
