#pragma once
// The exception that failures of the program raise; caught at the boundary of
// a user action or a thread, which shows or logs its message.
#include <QString>
#include <stdexcept>

class EAppError : public std::runtime_error {
public:
    explicit EAppError(const QString& message)
        : std::runtime_error(message.toStdString()), mMessage(message) {}
    const QString& message() const { return mMessage; }

private:
    QString mMessage;
};
