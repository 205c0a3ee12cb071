#pragma once
// Information messages and Yes/No questions as the logic libraries reach
// them. The window layer installs the real dialogs at start-up; until then
// (and in tests) a message goes to the log and a question is answered No.
#include <QString>
#include <functional>
#include <initializer_list>

// Modal results as the questions answer them.
inline constexpr int mrOk = 1;
inline constexpr int mrCancel = 2;
inline constexpr int mrYes = 6;
inline constexpr int mrNo = 7;

// The button flags of the message windows: bit 0 shows OK and Cancel; else
// bit 2 shows Yes and No; with neither, OK stands alone.
inline constexpr int kMsgFlagOkCancel = 1;
inline constexpr int kMsgFlagYesNo = 4;
enum class TMessageButtons { OkAlone, OkCancel, YesNo };
constexpr TMessageButtons MessageButtonsForFlags(int flags)
{
    if (flags & kMsgFlagOkCancel)
        return TMessageButtons::OkCancel;
    if (flags & kMsgFlagYesNo)
        return TMessageButtons::YesNo;
    return TMessageButtons::OkAlone;
}

using TInfoMessageHandler = std::function<void(const QString& text)>;
using TQuestionHandler = std::function<int(const QString& text)>;

void SetInfoMessageHandler(TInfoMessageHandler handler);
void SetYesNoHandler(TQuestionHandler handler);

void ShowInfoMessage(const QString& text);
// mrYes or mrNo.
int AskYesNo(const QString& text);

// The template with each backslash-n (two characters) turned into a line
// break, then its "%s" places filled with the arguments left to right in one
// pass, so an argument that itself holds "%s" appears as it is.
QString FormatMessageTemplate(const QString& pattern, std::initializer_list<QString> arguments);
// A template without arguments: line breaks, and "%%" as a percent sign.
QString FormatMessageText(const QString& pattern);
