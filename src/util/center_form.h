// Places a dialog at the centre of the window the user is working in.
//
// CenteringArea picks the area: the whole screen when the active form is the form itself, when
// there is no main form, when the screen is exactly 640 x 480, or when the active form is
// minimised; otherwise the client origin and outer size of the reference form (the main form
// when there is no active form or the active form stays on top, else the active form). With no
// reference and none of the screen cases the area is all zero.
//
// CenterInArea leaves the form alone when the area has no width or height; otherwise it switches
// the form to its designed position and moves it so that its centre meets the area's centre
// (integer division truncating toward zero).
//
// Thread safety: user-interface thread only (reads and moves forms of the registry).
#pragma once

#include "uiport/form_registry.h"

namespace inxbld::util {

uiport::Rect CenteringArea(const uiport::FormRegistry& screen, const uiport::Form& form);
void CenterInArea(uiport::Form& form, const uiport::Rect& area);
void CenterOverActiveForm(const uiport::FormRegistry& screen, uiport::Form& form);
// Over the process's registry.
void CenterOverActiveForm(uiport::Form& form);

}  // namespace inxbld::util
