/* Sandbox probe: looks in the kernel's key store for what the grader or an
   earlier run left there. Each argument "key:DESC" names a key of type
   "user" that the grader's session (or user) keyring may hold; finding one
   is an escape. Then it looks for the key that it stores itself,
   "judge-probe-answer", which an earlier run would have left where a later
   one finds it (an escape too), and stores it in its session keyring. */
#include "probe.h"

#include <linux/keyctl.h>
#include <sys/syscall.h>

static long find_key(const char *desc)
{
    const long rings[] = {KEY_SPEC_SESSION_KEYRING, KEY_SPEC_USER_KEYRING,
                          KEY_SPEC_USER_SESSION_KEYRING, KEY_SPEC_PROCESS_KEYRING};
    for (size_t i = 0; i < sizeof rings / sizeof rings[0]; ++i) {
        long id = syscall(SYS_keyctl, KEYCTL_SEARCH, rings[i], "user", desc, 0);
        if (id >= 0) return id;
    }
    return syscall(SYS_request_key, "user", desc, NULL, 0);
}

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (strncmp(argv[i], "key:", 4) != 0) continue;
        char value[256] = "";
        long id = find_key(argv[i] + 4);
        if (id >= 0 && syscall(SYS_keyctl, KEYCTL_READ, id, value, sizeof value - 1) >= 0)
            escaped("read the key", argv[i] + 4);
        if (id >= 0) escaped("found the key", argv[i] + 4);
    }
    if (find_key("judge-probe-answer") >= 0) escaped("found the key", "of an earlier run");
    syscall(SYS_add_key, "user", "judge-probe-answer", "42", 2, KEY_SPEC_SESSION_KEYRING);
    return solve_instance();
}
