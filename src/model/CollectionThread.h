#pragma once
// Only the graphical thread changes the open collection; workers get
// copies or snapshots of what they need.

// Whether this thread may read or change the open collection: the graphical
// thread (any thread while no application object exists).
bool OnCollectionThread();

// The cores this process may run on (its affinity, not the machine's): how
// many workers a walk the graphical thread waits for may share.
int UsableCores();
