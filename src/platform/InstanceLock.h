#pragma once

namespace zelvora::platform {

// True when another copy of the player holds this user's instance lock.
// Otherwise this process takes the lock and keeps it until it ends; a lock
// left behind by a copy that died is taken over.
bool AnotherInstanceRunning();

} // namespace zelvora::platform
