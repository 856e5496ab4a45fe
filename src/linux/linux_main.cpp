// Process entry on Linux. Command-line arguments are ignored.
#include "core/commands.h"
#include "linux/linux_platform.h"

int main() { return tarrowin::linux_main(tarrowin::dispatch_command, tarrowin::embedded_assets()); }
