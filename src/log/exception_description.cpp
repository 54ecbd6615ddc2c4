#include "log/exception_description.h"

#include "uiport/text_resources.h"
#include "util/text.h"

namespace inxbld::log {
namespace {

constexpr char kCrLf[] = "\r\n";
// Parent and owner chains are walked at most this far, so a cycle cannot hang the log.
constexpr int kMaxChain = 1000;

// The form a control sits on: itself when it is a form, else the nearest form up the parent
// chain; nullptr when there is none.
const uiport::Describable* TopLevelForm(const uiport::Describable* control) {
  for (int depth = 0; control != nullptr && depth < kMaxChain; ++depth) {
    const uiport::ObjectDescription d = control->Describe();
    if (d.is_form) return control;
    control = d.is_control ? d.parent : nullptr;
  }
  return nullptr;
}

std::string NormalName(const std::string& name) { return util::UpperAscii(util::Trim(name)); }

const uiport::Describable* FindOwner(const uiport::FormRegistry& screen,
                                     const std::string& owner_name) {
  const std::string wanted = NormalName(owner_name);
  for (const uiport::Form* form : screen.Forms()) {
    if (form != nullptr && NormalName(form->Name()) == wanted) return form;
  }
  for (const uiport::Component* module : screen.DataModules()) {
    if (module != nullptr && NormalName(module->Name()) == wanted) return module;
  }
  return nullptr;
}

}  // namespace

std::string DescribeSender(const uiport::Describable* sender) {
  std::string text;
  try {
    if (sender == nullptr) return text;
    const uiport::ObjectDescription d = sender->Describe();
    if (!d.unit_name.empty()) text = " Unit - " + d.unit_name + ".";
    if (d.is_control) {
      if (const uiport::Describable* form = TopLevelForm(sender)) {
        const uiport::ObjectDescription f = form->Describe();
        text += " Form - " + f.unit_name + "." + f.component_name + "->" + f.class_name;
      }
    }
  } catch (...) {
    // A sender that cannot describe itself leaves the text without its unit and form.
  }
  return text;
}

std::string DescribeParent(const uiport::Describable* sender) {
  try {
    if (sender == nullptr) return std::string();
    const uiport::ObjectDescription d = sender->Describe();
    if (!d.is_control) return std::string();
    const uiport::Describable* parent = d.parent;
    for (int depth = 0; parent != nullptr && depth < kMaxChain; ++depth) {
      const uiport::ObjectDescription p = parent->Describe();
      if (!p.is_control) break;
      if (!p.component_name.empty()) return " " + p.component_name + " " + p.class_name;
      parent = p.parent;
    }
  } catch (...) {
    // A parent that cannot describe itself means no parent is named.
  }
  return std::string();
}

std::string DescribeForms(const uiport::FormRegistry& screen) {
  std::string text;
  try {
    if (const uiport::Form* form = screen.ActiveForm()) {
      text = " ActiveForm:" + form->ClassName() + " " + form->Name();
    }
    if (const uiport::Describable* control = screen.ActiveControl()) {
      const uiport::ObjectDescription c = control->Describe();
      text = kCrLf + text + " ActiveControl:" + c.class_name + " " + c.component_name;
      text = util::Trim(text) + " " + DescribeParent(control) + " " + c.unit_name;
    }
    text = util::Trim(text) + kCrLf;
    const auto& forms = screen.Forms();
    for (size_t i = 0; i < forms.size() && i < kMaxListedForms; ++i) {
      if (i == 0) text += std::string("--") + kCrLf;
      const uiport::Form* form = forms[i];
      text += std::to_string(i) + "." + form->ClassName() + " " + form->Name() + " " +
              (form->Visible() ? "1" : "0") + " " + form->Caption() + kCrLf;
    }
  } catch (...) {
    // The screen's description is an extra of a report: what was formed so far is kept.
  }
  return text;
}

std::string FindQuerySQLText(const uiport::DatabaseErrorFields& fields,
                             const uiport::FormRegistry& screen) {
  try {
    if (fields.data_set_name.empty() || fields.data_set_owner_name.empty()) return std::string();
    const uiport::Describable* owner = FindOwner(screen, fields.data_set_owner_name);
    if (owner == nullptr) return std::string();
    const uiport::Describable* data_set = owner->FindOwnedComponent(fields.data_set_name);
    std::vector<std::string> lines;
    if (data_set == nullptr || !data_set->GetQuerySql(&lines)) return std::string();
    std::string sql;
    for (const std::string& line : lines) sql += line + kCrLf;
    if (util::ContainsTextAscii(sql, "SysPM")) return std::string();
    return std::string("SQLText:") + kCrLf + sql;
  } catch (...) {
    return std::string();
  }
}

std::string ExceptionExtraText(const std::exception& e, const uiport::FormRegistry* screen) {
  std::string extra;
  try {
    const uiport::ExceptionInfo info = uiport::DescribeException(e);
    if (info.extra.ole_error_code) {
      extra = "EOleSysError = " + std::to_string(*info.extra.ole_error_code);
    }
    if (info.extra.database) {
      const uiport::DatabaseErrorFields& f = *info.extra.database;
      extra = "EADSDatabaseError = " + std::to_string(f.engine_code) + " " +
              std::to_string(f.sql_code) + " " + f.table_name + " " + f.column_name + " " +
              f.data_set_name + " " + f.data_set_owner_name + kCrLf;
      if (screen != nullptr) extra += FindQuerySQLText(f, *screen);
    }
    if (!extra.empty()) extra = kCrLf + extra + " ";
  } catch (...) {
    // The extra details are optional in a report: what was formed so far is kept.
  }
  return extra;
}

bool IsShownException(const std::exception& e) {
  try {
    const uiport::ExceptionInfo info = uiport::DescribeException(e);
    return !(info.extra.database && info.extra.database->engine_code == kUnshownEngineCode);
  } catch (...) {
    return true;
  }
}

void ShowExceptionMessage(uiport::UserInterface& ui, const std::exception& e) {
  try {
    if (!IsShownException(e)) return;
    std::string text = uiport::ResourceText(uiport::text_id::kUnhandledExceptionTemplate);
    const std::string message = uiport::DescribeException(e).message;
    // Only the first "%s" is the placeholder; a message holding "%s" stays as it is.
    const size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, message);
    ui.ShowInformationMessage(text);
  } catch (...) {
    // Called while an exception is being reported: a failing message box must not raise another.
  }
}

}  // namespace inxbld::log
