/*
 * Starts the library-information units one after another by a single call each, with the source
 * records of ALI::Util set up last, after ALI::Util itself.
 */
#include "libinfo/libinfo_units.h"

#include "libinfo/ali.h"
#include "libinfo/ali_util.h"
#include "libinfo/binderr.h"
#include "libinfo/butil.h"
#include "libinfo/checksum_scanner.h"
#include "libinfo/fname_uf.h"
#include "libinfo/uname.h"

namespace Libinfo_Units {

void Initialize() {
  ALI::Initialize();
  Uname::Initialize();
  Fname::UF::Initialize();
  Butil::Initialize();
  Binderr::Initialize();
  ALI::Util::Initialize();
  ALI::Util::Initialize_Source_Records();
}

}  // namespace Libinfo_Units
