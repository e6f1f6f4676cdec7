// The data folder's lock file blokada.lck as a station that stopped left it.
// Invariant: whatever the file holds, the lock is taken over once it stood
// unchanged for the stale age, held, and gone from the folder when released.

#include "core/data_lock.h"
#include "fuzz_support.h"

#include <QFileInfo>

using namespace tx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool timed = [] {
        set_data_lock_timing({/*wait_ms=*/2000, /*stale_ms=*/2, /*beat_ms=*/1000});
        return true;
    }();
    (void)timed;
    const QString lock_file = fuzz::put_file(data_lock_file_name(), fuzz::bytes(data, size));
    {
        DataLock lock(fuzz::folder());
        FUZZ_CHECK(lock.state() == DataLock::State::held);
    }
    FUZZ_CHECK(!QFileInfo::exists(lock_file));
    return 0;
}
