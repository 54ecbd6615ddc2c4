// PosixEnv: the user's regional formats, read from the locale the environment selects.
#include <langinfo.h>
#include <locale.h>

#include "platform/locale_pattern.h"
#include "platform/posix_env.h"

namespace inxbld::platform {

LocaleFormats PosixEnv::GetLocaleFormats() {
  // A private locale object: the process-wide locale (setlocale) is left alone.
  locale_t loc = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(0));
  if (loc == static_cast<locale_t>(0)) loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  LocaleTexts t;
  if (loc != static_cast<locale_t>(0)) {
    auto item = [loc](nl_item what) {
      const char* text = nl_langinfo_l(what, loc);
      return std::string(text != nullptr ? text : "");
    };
    t.d_fmt = item(D_FMT);
    t.d_t_fmt = item(D_T_FMT);
    t.t_fmt = item(T_FMT);
    t.t_fmt_ampm = item(T_FMT_AMPM);
    t.am_str = item(AM_STR);
    t.pm_str = item(PM_STR);
    t.thousands_sep = item(THOUSEP);
    t.radix_char = item(RADIXCHAR);
    freelocale(loc);
  }
  return FormatsFromLocaleTexts(t);
}

}  // namespace inxbld::platform
