#pragma once
// Only the graphical thread changes the open collection; workers get
// copies or snapshots of what they need.

// Whether this thread may read or change the open collection: the graphical
// thread (any thread while no application object exists).
bool OnCollectionThread();
