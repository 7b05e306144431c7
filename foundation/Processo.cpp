/*
 * Gives the process a TZ naming the system zone file when none is set.
 */
#include "foundation/Processo.h"

#include <cstdlib>
#include <ctime>

namespace kovra {

void fixarFusoHorarioDoProcesso() {
  const char* tz = std::getenv("TZ");
  if (tz != nullptr) return;
  setenv("TZ", ":/etc/localtime", 0);
  tzset();
}

}  // namespace kovra
