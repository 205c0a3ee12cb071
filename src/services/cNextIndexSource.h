#pragma once
// The open collection's next free item index as the settings object reaches
// it: the settings live below the collection storage, so the storage
// registers its current root here.
class TNextIndexSource {
public:
    virtual ~TNextIndexSource() = default;
    virtual int NextIndex() const = 0;
    virtual void SetNextIndex(int value) = 0;
};

// Graphical thread only, like the collection itself.
void SetCurrentNextIndexSource(TNextIndexSource* source);
TNextIndexSource* CurrentNextIndexSource();
