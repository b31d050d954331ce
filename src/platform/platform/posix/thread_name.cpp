#include "platform/thread_name.h"

#include <pthread.h>

namespace glintdeck {

void nameCurrentThread(const char* name) {
    char shortName[16] = {};
    for (int i = 0; i < 15 && name[i]; ++i) shortName[i] = name[i];
    // A name is a help for profiling only; a refusal changes nothing else.
    (void)::pthread_setname_np(::pthread_self(), shortName);
}

} // namespace glintdeck
