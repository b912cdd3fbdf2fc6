/*
 * Brings the source-text units to their start state in one fixed order; Stringt's reset comes
 * after its Initialize because it adds the empty string to the cleared tables.
 */
#include "source/source_units.h"

#include "source/erroutc.h"
#include "source/errutil.h"
#include "source/scans.h"
#include "source/sinput.h"
#include "source/stringt.h"
#include "source/uintp.h"
#include "source/urealp.h"

namespace Source_Units {

void Initialize() {
  Uintp::Initialize();
  Uintp::Reset_Uint_Tables();
  Urealp::Initialize();
  Stringt::Initialize();
  Stringt::Reset_String_Tables();
  Scans::Initialize();
  Sinput::Initialize();
  Erroutc::Initialize();
  Errutil::Initialize();
}

}  // namespace Source_Units
