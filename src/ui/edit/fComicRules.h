#pragma once
// The comic screen's rules that need no window: the caption, how the
// three-state flags map onto the two-choice radio groups, money and number
// texts of the edits, the read state, and which addresses the screen may
// hand to the desktop.
#include "model/cCheckField.h"

#include <QString>
#include <QUrl>
#include <cstdint>
#include <functional>

using TMoney = std::int64_t;

// --- Caption ---

// What the caption is made of; an issue number of kNoIssueNr means none.
struct TComicCaptionParts {
    QString series;
    int issueNr = 0;
    QString issueExt;
    QString title;
    int quantity = 1;
};

// Issue number and variant joined as the issue display setting says (0
// "12A", 1 "12 A", 2 "12-A", 3 "12/A", other values as 0); the variant
// alone without a number, the number alone without a variant.
QString ComicCaptionIssueText(int issueNr, const QString& issueExt, int issueDisplay);
// "series #issue - title (quantity)", each piece only when it has a value.
QString ComicCaptionBody(const TComicCaptionParts& parts, int issueDisplay);
// The prefix of the entry mode (0 add, 1 edit, 2 batch edit), then the body;
// batch edit shows the prefix alone.
QString ComicFormCaption(int entryMode, const TComicCaptionParts& parts, int issueDisplay);

// --- Three-state flags on two radio buttons ---

// Rare and TPB list Yes first; Raw/Slabbed lists Raw (no) first.
enum class TRadioOrder { YesFirst, NoFirst };
// The radio button to check: -1 (none) for "not given" and for any value
// that is neither yes nor no, so such a value is never shown as a choice.
int RadioIndexOfState(TCheckBoxState state, TRadioOrder order);
// "Not given" when no button is checked.
TCheckBoxState StateOfRadioIndex(int index, TRadioOrder order);

// --- Texts of the edits ---

// Two decimals with the program's decimal separator; empty for no price.
QString MoneyEditText(TMoney value);
// No price for an empty text or one that is no amount.
TMoney MoneyOfEditText(const QString& text);

// The issue spin box's lowest value stands for "no issue number"; a step
// away from it (in either direction) lands on issue 0.
int SteppedIssueNr(int value);

// --- Read state ---

// "Read it" follows the times read.
bool ReadItOfTimesRead(int timesRead);
// Choosing "Read it" sets the times read to 1, clearing it to 0.
int TimesReadOfReadIt(bool readIt);
// Choosing Yes dates the reading today when the setting asks for it and no
// reading date is given.
bool StampReadingDateOnReadIt(bool readIt, bool settingOn, bool readingDateEmpty);
// A rating marks the comic read when the setting asks for it.
bool ReadItOfRating(int rating, bool settingOn);

// --- Opening addresses ---

// Web links and price pages go through WebLinkTarget, media links through
// MediaLinkTarget (services/FileUtils.h).

// Hands a checked address to the desktop; tests put a recorder in its place.
using TUrlOpener = std::function<bool(const QUrl&)>;
void SetComicUrlOpener(TUrlOpener opener);
// False, opening nothing, when the rule above refuses the text.
bool OpenWebLink(const QString& address);
bool OpenMediaLink(const QString& path);
