#include "core/core_units.h"

#include "core/casing.h"
#include "core/csets.h"
#include "core/debug.h"
#include "core/err_vars.h"
#include "core/fmap.h"
#include "core/namet.h"
#include "core/opt.h"
#include "core/os_services.h"
#include "core/osint.h"
#include "core/output.h"
#include "core/path_relocation.h"
#include "core/sfn_scan.h"
#include "core/snames.h"
#include "core/stylesw.h"
#include "core/targparm.h"
#include "core/types.h"
#include "core/version_info.h"
#include "core/warnsw.h"
#include "core/widechar.h"

namespace Core_Units {

void Initialize() {
  Types::Initialize();
  Host_Params::Initialize();
  Version_Info::Initialize();
  Opt::Initialize();
  Debug::Initialize();
  Output::Initialize();
  Sfn_Scan::Initialize();
  Namet::Initialize();
  Err_Vars::Initialize();
  Path_Relocation::Initialize();
  OS_Services::Initialize();
  Osint::Initialize();
  Fmap::Initialize();
  Snames::Initialize();
  Csets::Initialize();
  Wide_Chars::Initialize();
  Letter_Case::Initialize();
  Stylesw::Initialize();
  Warnsw::Initialize();
  Targparm::Initialize();
}

}  // namespace Core_Units
