/*
 * Reads and sets the soft limit of open descriptors through getrlimit and setrlimit.
 */
#include "platform/files/file_limits.h"

#include <sys/resource.h>

#include <algorithm>

namespace tarno::platform {

int OpenFileLimit() {
  rlimit rl{};
  if (getrlimit(RLIMIT_NOFILE, &rl) != 0) return -1;
  // Unlimited and very large values answer 1048576, so the cast below fits an int.
  if (rl.rlim_cur == RLIM_INFINITY || rl.rlim_cur > 1 << 20) return 1 << 20;
  return static_cast<int>(rl.rlim_cur);
}

bool SetOpenFileLimit(int limit) {
  rlimit rl{};
  if (limit <= 0 || getrlimit(RLIMIT_NOFILE, &rl) != 0) return false;
  rlim_t wanted = static_cast<rlim_t>(limit);
  if (rl.rlim_max != RLIM_INFINITY) wanted = std::min(wanted, rl.rlim_max);
  // rlim_max goes back as read; only the soft limit moves.
  rl.rlim_cur = wanted;
  return setrlimit(RLIMIT_NOFILE, &rl) == 0;
}

}  // namespace tarno::platform
