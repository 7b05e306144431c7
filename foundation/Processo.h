#pragma once

namespace kovra {

// Run once at the start of a program, before any thread. Without TZ, the C library checks the
// system's time-zone file again at every local date and time it makes (a file lookup for each
// timestamp the station reads from the database, tens per label); TZ naming that same file makes
// it read it once. A TZ already set is left as it is. A change of the machine's time zone then
// shows from the program's next start, as for most long-running programs.
void fixarFusoHorarioDoProcesso();

}  // namespace kovra
