#pragma once
// Failures of collection data: EData carries a message for the user,
// EDataRead and EDataWrite mark read and write failures, EFileTooOld a file
// whose format this program no longer reads.
#include "services/Errors.h"

class EData : public EAppError {
public:
    using EAppError::EAppError;
};
class EDataRead : public EData {
public:
    using EData::EData;
};
class EDataWrite : public EData {
public:
    using EData::EData;
};
// A collection file older than the oldest format this program reads. The
// loader shows the message and leaves the file alone: no backup can help.
class EFileTooOld : public EData {
public:
    using EData::EData;
};
// An index outside a list.
class EListError : public EAppError {
public:
    using EAppError::EAppError;
};
