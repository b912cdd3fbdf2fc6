// The start-up of the units that the message units read, in unit order,
// for the message units' tests and benchmark.
#pragma once

#include "core/csets.h"
#include "core/debug.h"
#include "core/namet.h"
#include "core/opt.h"
#include "core/output.h"
#include "core/widechar.h"
#include "core/err_vars.h"
#include "source/erroutc.h"
#include "source/errutil.h"
#include "source/scans.h"
#include "source/sinput.h"
#include "source/stringt.h"
#include "core/stylesw.h"
#include "core/warnsw.h"
#include "source/uintp.h"

namespace Message_Testing {

inline void Initialize_Message_Units() {
  Opt::Initialize();
  Debug::Initialize();
  Output::Initialize();
  Csets::Initialize();
  Csets::Build_Character_Tables();
  Namet::Initialize();
  Wide_Chars::Initialize();
  Uintp::Initialize();
  Uintp::Reset_Uint_Tables();
  Stringt::Initialize();
  Stringt::Reset_String_Tables();
  Scans::Initialize();
  Sinput::Initialize();
  Err_Vars::Initialize();
  Stylesw::Initialize();
  Warnsw::Initialize();
  Erroutc::Initialize();
  Errutil::Initialize();
}

}  // namespace Message_Testing
