// The texts with which the activity log describes an exception, the object that reported it
// and the state of the screen: the "Sender_Info", "Sender_Parent", "Exception_Msg" extra and
// "Forms_E" lines, plus the one user message for an exception that nobody handled.
//
// Objects are read through their descriptions (uiport::Describable), the screen through a
// uiport::FormRegistry, so forms of the windowing layer and non-visual objects are described
// alike. Every function swallows its own errors: a failure only shortens its text.
//
// Thread safety: the functions that take a FormRegistry, and ShowExceptionMessage, belong to
// the user-interface thread; the others are safe from any thread.
#pragma once

#include <exception>
#include <string>

#include "uiport/exception.h"
#include "uiport/form_registry.h"
#include "uiport/object_description.h"
#include "uiport/user_interface.h"

namespace inxbld::log {

// Engine error code of errors that are logged but never shown to the user.
inline constexpr uint32_t kUnshownEngineCode = 5041;
// At most this many open forms are listed by DescribeForms.
inline constexpr size_t kMaxListedForms = 100;

// " Unit - <unit>." when the sender's class names its unit, then, for a control that sits on a
// form (or is one), " Form - <form unit>.<form name>-><form class>". Empty for nullptr.
std::string DescribeSender(const uiport::Describable* sender);

// For a control with a parent: " <name> <class>" of the nearest named control up the parent
// chain; empty otherwise.
std::string DescribeParent(const uiport::Describable* sender);

// The active form and control on the first line, then "--" and one line per open form (front
// first, at most kMaxListedForms): "<i>.<class> <name> <1|0 visible> <caption>".
std::string DescribeForms(const uiport::FormRegistry& screen);

// "SQLText:" CR LF and the SQL text of the query named by the error's data set, looked up in
// the owner of that name among the open forms, else among the data modules. Empty when the
// names are missing, nothing is found, the component is not a query, or its SQL mentions
// "SysPM" in any letter case (such statements may carry secrets).
std::string FindQuerySQLText(const uiport::DatabaseErrorFields& fields,
                             const uiport::FormRegistry& screen);

// What follows the message on the "Exception_Msg" line: CR LF + "EOleSysError = <code>" or
// "EADSDatabaseError = ..." + CR LF + FindQuerySQLText, then " "; empty for other exceptions.
// screen == nullptr leaves the SQL text out (used off the user-interface thread).
std::string ExceptionExtraText(const std::exception& e, const uiport::FormRegistry* screen);

// False for a database engine error with engine code kUnshownEngineCode; true otherwise.
bool IsShownException(const std::exception& e);

// Shows the text resource UnhandledExceptionTemplate with the exception's message in place of
// its "%s" as an information message centred over the active form, unless IsShownException
// says no. Errors are swallowed.
void ShowExceptionMessage(uiport::UserInterface& ui, const std::exception& e);

}  // namespace inxbld::log
