/*
 * Tests the pure helpers used on the index definition file. It covers version markers in section
 * names, splitting an entry into an index expression and option flags, primary-key naming,
 * file-name and identifier checks, the fixed user messages, and finding sections, entries or
 * values too large for the profile reader.
 */
#include "engine/definition_file.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/profile_file.h"

namespace inxbld::engine {
namespace {

// One section name, whether its marker is usable, and the table name left after stripping the
// marker.
struct MarkerCase {
  const char* name;
  bool usable;
  const char* table;  // nullptr: StripVersionMarker fails
};

TEST(DefinitionFileTest, VersionMarkers) {
  // Lower-case marker text is accepted. The marker must begin the name and appear only once, and a
  // bare marker with nothing after it is usable but leaves no table name.
  const MarkerCase cases[] = {
      {"Items.ADT", true, "Items.ADT"},
      {"VlrInxVxx!!!###_5601_Items.ADT", true, "Items.ADT"},
      {"VlrInxVxx!!!###_1600_Items.ADT", true, "Items.ADT"},
      {"vlrinxvxx!!!###_1800_Items.ADT", true, "Items.ADT"},
      {"VlrInxVxx!!!###_1900_Items.ADT", false, nullptr},
      {"X_VlrInxVxx!!!###_1600_Items.ADT", false, nullptr},
      {"VlrInxVxx!!!###_1600_", true, nullptr},  // usable, but no table name
      {"VlrInxVxx!!!###_1600_VlrInxVxx!!!###_1800_A.ADT", false, nullptr},
      {"VlrInxVxx!!!###_1600_A.ADT*VlrFts", true, "A.ADT*VlrFts"},
      {"A.ADTVlrInxVxx!!!###_", false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CheckVersionMarker(c.name).usable, c.usable);
    const auto table = StripVersionMarker(c.name);
    // Checks presence first, so the dereference below runs only when a name is expected.
    ASSERT_EQ(table.has_value(), c.table != nullptr);
    if (c.table) {
      EXPECT_EQ(*table, c.table);
    }
  }
}

// From the cases below, the four flags are in the order primary, unique, descending,
// case-insensitive.
struct EntryCase {
  const char* value;
  const char* expression;
  const char* options;
  IndexOptionSet set;
};

TEST(DefinitionFileTest, EntrySplit) {
  // The expression ends at the first '*' and the rest is the options text. Option words match with
  // their letter case ("ixcaseinsensitive" sets nothing), and they may sit among other words.
  const EntryCase cases[] = {
      {"RECID*ixUnique*ixDescending", "RECID", "ixUnique*ixDescending", {false, true, true, false}},
      {"RECID", "RECID", "", {}},
      {"NAME;CITY*ixcaseinsensitive", "NAME;CITY", "ixcaseinsensitive", {}},
      {"NAME*junk ixCaseInsensitive junk", "NAME", "junk ixCaseInsensitive junk",
       {false, false, false, true}},
      {"*ixPrimary", "", "ixPrimary", {true, false, false, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(IndexExpression(c.value), c.expression);
    EXPECT_EQ(IndexOptionsText(c.value), c.options);
    EXPECT_EQ(IndexOptions(IndexOptionsText(c.value)), c.set);
  }
}

TEST(DefinitionFileTest, PrimaryKeyNames) {
  // Only the exact upper-case name is mapped to PRIMARY.
  EXPECT_EQ(IndexName("VLR_PRIMARY_KEY"), "PRIMARY");
  EXPECT_EQ(IndexName("vlr_primary_key"), "vlr_primary_key");
  // The index name is compared without letter case, and the expression must be exactly RECID, not
  // a compound key.
  EXPECT_TRUE(IsPrimaryRecIdIndex("PRIMARY", "recid"));
  EXPECT_TRUE(IsPrimaryRecIdIndex("primary", "RECID"));
  EXPECT_FALSE(IsPrimaryRecIdIndex("vlr_primary_key", "RECID"));
  EXPECT_FALSE(IsPrimaryRecIdIndex("PRIMARY", "RECID;NAME"));
}

TEST(DefinitionFileTest, PlainNames) {
  // Plain names may contain spaces and dots, but no path separator, drive prefix or tab, and they
  // may not consist only of dots.
  for (const char* ok : {"Items.ADT", "DicTables.ADT", "a b.adt", "x"}) {
    EXPECT_TRUE(IsPlainFileName(ok)) << ok;
  }
  for (const char* bad : {"", ".", "..", "..\\Items.ADT", "../Items.ADT", "sub/Items.ADT",
                          "C:Items.ADT", "a\tb"}) {
    EXPECT_FALSE(IsPlainFileName(bad)) << bad;
  }
  for (const char* ok : {"Items", "_x1", "CWorkers"}) EXPECT_TRUE(IsPlainIdentifier(ok)) << ok;
  for (const char* bad : {"", "1Items", "Items--", "a b", "It'ems", "Items;drop"}) {
    EXPECT_FALSE(IsPlainIdentifier(bad)) << bad;
  }
}

TEST(DefinitionFileTest, Messages) {
  // The second argument is the separator that splits the path into the folder and the file name
  // shown in the message.
  EXPECT_EQ(MissingFileMsg("/inst/DBSys/VeloraInx.ini", '/'),
            "FileVeloraInx.iniNot found\n\rInstall in partition\n\r/inst/DBSys\n\rand try again");
  EXPECT_EQ(OldVersionFileMsg(),
            "FileVeloraInx.ini\n\ryou have installed belongs to a previous version\n\r"
            "Replace with newer version\n\rand try again");
  EXPECT_EQ(OutOfDateMsg(),
            "This index rebuild program is out of date and cannot be used with the version of "
            "VeloraCRM you have installed.\r\nPlease download the latest program and try again");
}

TEST(DefinitionFileTest, CutByReaderLimits) {
  // A small file fits, so the result is an empty string.
  EXPECT_EQ(FindCutByReaderLimits(platform::ProfileFile::Parse("[A.ADT]\nI1=F1\n")), "");

  std::string many_sections;
  // 2000 sections exceed the reader's limit on the section list.
  for (int i = 0; i < 2000; ++i) many_sections += "[Table" + std::to_string(i) + ".ADT]\nI=F\n";
  EXPECT_EQ(FindCutByReaderLimits(platform::ProfileFile::Parse(many_sections)), "section list");

  std::string many_keys = "[A.ADT]\n";
  for (int i = 0; i < 2000; ++i) many_keys += "Index" + std::to_string(i) + "=F\n";
  EXPECT_EQ(FindCutByReaderLimits(platform::ProfileFile::Parse(many_keys)),
            "entry list of [A.ADT]");

  // A 2047-character value is cut while a 2046-character value fits, so the limit falls between
  // them.
  const std::string long_value = "[A.ADT]\nI=" + std::string(2047, 'F') + "\n";
  EXPECT_EQ(FindCutByReaderLimits(platform::ProfileFile::Parse(long_value)),
            "value of I in [A.ADT]");
  const std::string fits = "[A.ADT]\nI=" + std::string(2046, 'F') + "\n";
  EXPECT_EQ(FindCutByReaderLimits(platform::ProfileFile::Parse(fits)), "");
}

}  // namespace
}  // namespace inxbld::engine
