/*
 * Checks the component ownership model and FormRegistry. It covers owned-component lookup, what
 * Describe reports, destruction in either order and moving a form. It also checks how the registry
 * keeps its form list, main form, active form, active control and data modules in step as forms
 * are registered, brought forward and unregistered. The fixture registers two forms, makes one
 * main and the other active, and keeps a third unregistered to show what gets ignored.
 */
#include "uiport/form_registry.h"

#include <memory>

#include <gtest/gtest.h>

namespace inxbld::uiport {
namespace {

TEST(ComponentTest, DescribesItselfAndFindsOwnedComponentsIgnoringCase) {
  Component module("TDatProgBuildIndex_DataModule", "DatProgBuildIndex_DM", "BuildModule",
                   nullptr, ComponentKind{.is_data_module = true});
  Component query("TAdsQuery", "AdsQueryUnit", "AdsQuery1", &module);
  Component table("TAdsTable", "AdsTableUnit", "MainTbl", &module);

  // Names match regardless of case, and an unknown or empty name gives nullptr.
  EXPECT_EQ(module.FindOwnedComponent("adsquery1"), &query);
  EXPECT_EQ(module.FindOwnedComponent("MAINTBL"), &table);
  EXPECT_EQ(module.FindOwnedComponent("AdsQuery2"), nullptr);
  EXPECT_EQ(module.FindOwnedComponent(""), nullptr);

  const ObjectDescription d = query.Describe();
  EXPECT_EQ(d.class_name, "TAdsQuery");
  EXPECT_EQ(d.unit_name, "AdsQueryUnit");
  EXPECT_TRUE(d.is_component);
  EXPECT_EQ(d.component_name, "AdsQuery1");
  EXPECT_EQ(d.owner, &module);
  EXPECT_FALSE(d.is_control);
  EXPECT_TRUE(module.Describe().is_data_module);
}

TEST(ComponentTest, OwnerAndComponentMayBeDestroyedInEitherOrder) {
  auto owner = std::make_unique<Component>("TOwner", "", "Owner");
  auto child = std::make_unique<Component>("TChild", "", "Child", owner.get());
  child.reset();  // leaves the owner's list
  EXPECT_EQ(owner->FindOwnedComponent("Child"), nullptr);
  EXPECT_TRUE(owner->OwnedComponents().empty());

  child = std::make_unique<Component>("TChild", "", "Child", owner.get());
  owner.reset();  // detaches the child; the child's destruction must not touch the owner
  EXPECT_EQ(child->Describe().owner, nullptr);
  child.reset();
}

TEST(ComponentTest, OnlyControlsReportAParent) {
  Form form("TForm1", "MaimInxBld_Unit", "Form1");
  Component panel("TPanel", "ExtCtrls", "Panel2", &form, ComponentKind{.is_control = true});
  Component timer("TTimer", "ExtCtrls", "Timer1", &form);
  // Both get a parent, but Describe reports it only for the component created with the control
  // kind.
  panel.SetParent(&form);
  timer.SetParent(&form);
  EXPECT_EQ(panel.Describe().parent, &form);
  EXPECT_EQ(timer.Describe().parent, nullptr);
  const ObjectDescription fd = form.Describe();
  EXPECT_TRUE(fd.is_form);
  // A form reports itself as both a form and a control.
  EXPECT_TRUE(fd.is_control);
}

TEST(FormTest, MoveToCarriesTheClientOriginAlong) {
  Form form("TForm1", "", "Form1");
  form.SetBounds({100, 50, 400, 300});
  form.SetClientOrigin({104, 80});
  // The client origin moves by the same offset as the bounds: 104 - 90 = 14 and 80 - 30 = 50.
  form.MoveTo(10, 20);
  EXPECT_EQ(form.Bounds(), (Rect{10, 20, 400, 300}));
  EXPECT_EQ(form.ClientOrigin().x, 14);
  EXPECT_EQ(form.ClientOrigin().y, 50);
}

class FormRegistryTest : public ::testing::Test {
 protected:
  Form main_{"TForm1", "MaimInxBld_Unit", "Form1"};
  Form progress_{"TDatProgProgressFrm", "DatProgProgressForm", "DatProgProgressFrm"};
  Form stranger_{"TForm2", "", "Form2"};
  FormRegistry registry_;

  void SetUp() override {
    registry_.RegisterForm(&main_);
    registry_.RegisterForm(&progress_);
    registry_.SetMainForm(&main_);
    registry_.SetActiveForm(&progress_);
  }
};

TEST_F(FormRegistryTest, KeepsRegistrationOrderUntilBroughtToFront) {
  registry_.RegisterForm(&main_);  // registering twice changes nothing
  // Forms stay in registration order, and the repeat registration adds no second entry.
  EXPECT_EQ(registry_.Forms(), (std::vector<Form*>{&main_, &progress_}));
  registry_.BringToFront(&progress_);
  // BringToFront moves the form to the head of the list.
  EXPECT_EQ(registry_.Forms(), (std::vector<Form*>{&progress_, &main_}));
  registry_.BringToFront(&stranger_);  // unregistered: ignored
  EXPECT_EQ(registry_.Forms().size(), 2u);
}

TEST_F(FormRegistryTest, UnregisteredFormsCannotBecomeActiveOrMain) {
  registry_.SetActiveForm(&stranger_);
  registry_.SetMainForm(&stranger_);
  EXPECT_EQ(registry_.ActiveForm(), &progress_);
  EXPECT_EQ(registry_.MainForm(), &main_);
  // A null active form is accepted and clears it, unlike an unregistered one.
  registry_.SetActiveForm(nullptr);
  EXPECT_EQ(registry_.ActiveForm(), nullptr);
}

TEST_F(FormRegistryTest, UnregisteringAFormClearsEveryReferenceToIt) {
  Component button("TButton", "StdCtrls", "Button1", &main_, ComponentKind{.is_control = true});
  registry_.SetActiveForm(&main_);
  registry_.SetActiveControl(&button);
  registry_.UnregisterForm(&main_);
  EXPECT_EQ(registry_.ActiveForm(), nullptr);
  EXPECT_EQ(registry_.MainForm(), nullptr);
  EXPECT_EQ(registry_.ActiveControl(), nullptr);
  // Unregistering drops the form from the list and clears the main form, the active form and an
  // active control owned by that form.
  EXPECT_EQ(registry_.Forms(), std::vector<Form*>{&progress_});
}

TEST_F(FormRegistryTest, AControlPlacedOnAClosingFormStopsBeingActive) {
  Component panel("TPanel", "ExtCtrls", "Panel2", nullptr, ComponentKind{.is_control = true});
  Component button("TButton", "StdCtrls", "Button1", nullptr, ComponentKind{.is_control = true});
  panel.SetParent(&progress_);  // created in code: no owner, only a parent chain
  button.SetParent(&panel);
  registry_.SetActiveControl(&button);
  // The active control is cleared because its parent chain reaches the form through the panel.
  registry_.UnregisterForm(&progress_);
  EXPECT_EQ(registry_.ActiveControl(), nullptr);
}

TEST_F(FormRegistryTest, UnregisteringAnotherFormKeepsTheActiveControl) {
  Component button("TButton", "StdCtrls", "Button1", &main_, ComponentKind{.is_control = true});
  registry_.SetActiveControl(&button);
  registry_.UnregisterForm(&progress_);
  EXPECT_EQ(registry_.ActiveControl(), &button);
  // Only the active form, progress_ here, is cleared, and a control owned by main_ stays active.
  EXPECT_EQ(registry_.ActiveForm(), nullptr);
}

TEST_F(FormRegistryTest, DataModulesAreListedSeparately) {
  Component module("TDBConnectionDM", "VurUzuDBConnectionDM", "DBConnectionDM", nullptr,
                   ComponentKind{.is_data_module = true});
  registry_.RegisterDataModule(&module);
  // A second registration of the same module adds nothing, and modules do not appear among the
  // forms.
  registry_.RegisterDataModule(&module);
  EXPECT_EQ(registry_.DataModules(), std::vector<Component*>{&module});
  EXPECT_EQ(registry_.Forms().size(), 2u);
  registry_.UnregisterDataModule(&module);
  EXPECT_TRUE(registry_.DataModules().empty());
}

}  // namespace
}  // namespace inxbld::uiport
