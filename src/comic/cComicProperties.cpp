// The comic's published properties: its values reached by name, as
// templates, field presets and the edit forms name them. One table holds
// every name with its reader and, where the property may be written, its
// writer; names are matched without regard to letter case.
#include "comic/cComic.h"

#include "comic/cComicRoot.h"
#include "comic/cComicSection.h"
#include "comic/cComicValue.h"
#include "model/cKVXCustomLabel.h"
#include "model/cLookupItems.h"
#include "model/cLookupRefLists.h"
#include "model/cPartialDate.h"

#include <QHash>
#include <type_traits>

namespace {

using TReader = QVariant (*)(TComic&);
using TWriter = bool (*)(TComic&, const QVariant&);

// One row of the table. Reader and writer are plain function pointers, so the lambdas put here
// can't capture anything; the comic always arrives as an argument.
struct TPublishedProperty {
    const char* name;
    TReader read;
    // Nil for a property that is only read. The objects the comic owns
    // (dates, lists, the market value) are reached and changed in place,
    // never replaced by name.
    TWriter write = nullptr;
};

// Wraps the pointer under its static type and doesn't take ownership. A null pointer still gives a
// valid QVariant, one that holds null, which a caller can tell from the invalid QVariant of an
// unknown name.
template <typename T> QVariant Object(T* object)
{
    return QVariant::fromValue(object);
}

// A pick-list value: a sort pick-list item or none (a null pointer).
bool TakeSortItem(const QVariant& value, TSortLookupItem*& item)
{
    // The metatype is compared exactly, so a variant holding some other pointer type is refused,
    // and so is an invalid QVariant. Setting a property to none therefore takes a null pointer of
    // one of the two accepted types.
    if (value.metaType() == QMetaType::fromType<TSortLookupItem*>()) {
        item = value.value<TSortLookupItem*>();
        return true;
    }
    if (value.metaType() == QMetaType::fromType<TLookupItem*>()) {
        TLookupItem* given = value.value<TLookupItem*>();
        item = dynamic_cast<TSortLookupItem*>(given);
        // A null result of the cast has two meanings: a null input means none and is accepted,
        // while a real item that isn't a sort item is refused.
        return !given || item;
    }
    return false;
}

// Succeeds for whatever QVariant can turn into an int, so the text "12" gives 12. On failure
// number is overwritten with 0, and callers must go by the result alone.
bool TakeInt(const QVariant& value, int& number)
{
    bool ok = false;
    number = value.toInt(&ok);
    return ok;
}

bool TakeText(const QVariant& value, QString& text)
{
    // Tests the type, not the content: a number passes and becomes its digits. Without the test an
    // invalid QVariant would turn into an empty string and wipe the stored text.
    if (!value.canConvert<QString>())
        return false;
    text = value.toString();
    return true;
}

bool TakeCheckState(const QVariant& value, TCheckBoxState& state)
{
    int number = 0;
    // The range is checked before the cast, so no number outside the enumeration's states reaches
    // a setter.
    if (!TakeInt(value, number) || number < cbUnchecked || number > cbGrayed)
        return false;
    state = static_cast<TCheckBoxState>(number);
    return true;
}

// Properties of the common kinds, bound to a getter and a setter.
template <auto Get, auto Set> TPublishedProperty Text(const char* name)
{
    // Get and Set are template arguments, not captured variables, which is what lets both lambdas
    // convert to the plain function pointers of the table. A refused value returns before the
    // setter runs, so the comic stays as it was.
    return {name, [](TComic& c) { return QVariant((c.*Get)()); },
            [](TComic& c, const QVariant& v) {
                QString text;
                if (!TakeText(v, text))
                    return false;
                (c.*Set)(text);
                return true;
            }};
}

// Goes through int in both directions; a property that needs a wider or unsigned type has its own
// row in the table with a matching conversion.
template <auto Get, auto Set> TPublishedProperty Number(const char* name)
{
    return {name, [](TComic& c) { return QVariant((c.*Get)()); },
            [](TComic& c, const QVariant& v) {
                int number = 0;
                if (!TakeInt(v, number))
                    return false;
                (c.*Set)(number);
                return true;
            }};
}

template <auto Get, auto Set> TPublishedProperty CheckState(const char* name)
{
    // The state leaves as an int, the form TakeCheckState reads back, so a value that was read can
    // be written again unchanged.
    return {name, [](TComic& c) { return QVariant(static_cast<int>((c.*Get)())); },
            [](TComic& c, const QVariant& v) {
                TCheckBoxState state = cbUnchecked;
                if (!TakeCheckState(v, state))
                    return false;
                (c.*Set)(state);
                return true;
            }};
}

// The setter gets the item pointer itself, or null for none. What the reader returns has the type
// TakeSortItem accepts, so it can be passed from one comic's property to another call as it is.
template <auto Get, auto Set> TPublishedProperty PickListValue(const char* name)
{
    return {name, [](TComic& c) { return Object((c.*Get)()); },
            [](TComic& c, const QVariant& v) {
                TSortLookupItem* item = nullptr;
                if (!TakeSortItem(v, item))
                    return false;
                (c.*Set)(item);
                return true;
            }};
}

// An object the comic owns, reached in place.
template <auto Get> TPublishedProperty Owned(const char* name)
{
    // The getter must return a reference, since its address is handed out. That pointer is good
    // only while the comic lives. With no writer given, the row's write stays null and the
    // property counts as read-only.
    return {name, [](TComic& c) { return Object(&(c.*Get)()); }};
}

// A derived or looked-up value, only read.
template <auto Get> TPublishedProperty Derived(const char* name)
{
    return {name, [](TComic& c) {
                // Decided at compile time from the getter's return type: an object pointer has no
                // QVariant constructor of its own and must go through Object, while plain values
                // such as text and numbers convert directly.
                if constexpr (std::is_pointer_v<decltype((c.*Get)())>)
                    return Object((c.*Get)());
                else
                    return QVariant((c.*Get)());
            }};
}

// Adding a row is enough to publish a property, as both the name list and the lookup are built
// from this table. Names must differ by more than letter case: the lookup lowers them, and a later
// row would replace an earlier one there.
const TPublishedProperty kProperties[] = {
    Derived<&TComic::ComicRoot>("ComicRoot"),
    Derived<&TComic::MainComicSection>("MainComicSection"),
    PickListValue<&TComic::Age, &TComic::SetAge>("Age"),
    PickListValue<&TComic::SeriesGroup, &TComic::SetSeriesGroup>("SeriesGroup"),
    PickListValue<&TComic::Edition, &TComic::SetEdition>("Edition"),
    Text<&TComic::IssueExt, &TComic::SetIssueExt>("IssueExt"),
    Derived<&TComic::Issue>("Issue"),
    Number<&TComic::Quantity, &TComic::SetQuantity>("Quantity"),
    Number<&TComic::QZComicID, &TComic::SetQZComicID>("QZComicID"),
    {"QZComicLastReceivedRevision", [](TComic& c) { return QVariant(c.QZComicLastReceivedRevision()); },
     [](TComic& c, const QVariant& v) {
         bool ok = false;
         // Read as unsigned, so revisions above 2147483647, which TakeInt would refuse, still fit.
         const uint revision = v.toUInt(&ok);
         if (ok)
             c.SetQZComicLastReceivedRevision(revision);
         return ok;
     }},
    Number<&TComic::QZSeriesID, &TComic::SetQZSeriesID>("QZSeriesID"),
    CheckState<&TComic::WraparoundCover, &TComic::SetWraparoundCover>("WraparoundCover"),
    PickListValue<&TComic::Crossover, &TComic::SetCrossover>("Crossover"),
    PickListValue<&TComic::StoryArc, &TComic::SetStoryArc>("StoryArc"),
    PickListValue<&TComic::Imprint, &TComic::SetImprint>("Imprint"),
    Owned<&TComic::SubmissionDate>("SubmissionDate"),
    Owned<&TComic::ReleaseDate>("ReleaseDate"),
    Text<&TComic::GraderNotes, &TComic::SetGraderNotes>("GraderNotes"),
    PickListValue<&TComic::GradingCompany, &TComic::SetGradingCompany>("GradingCompany"),
    Number<&TComic::KeyComic, &TComic::SetKeyComic>("KeyComic"),
    Owned<&TComic::KeyCategory>("KeyCategory"),
    Derived<&TComic::DynKeyComic>("DynKeyComic"),
    CheckState<&TComic::Slabbed, &TComic::SetSlabbed>("Slabbed"),
    Derived<&TComic::DynSlabbed>("DynSlabbed"),
    Text<&TComic::KeyComicReason, &TComic::SetKeyComicReason>("KeyComicReason"),
    Owned<&TComic::SignedBy>("SignedBy"),
    Derived<&TComic::DynSigned>("DynSigned"),
    Derived<&TComic::DynGrade>("DynGrade"),
    Derived<&TComic::GradeBucket>("GradeBucket"),
    // Written through the grade setter, which keeps the grade in its table.
    Number<&TComic::Grade, &TComic::SetGrade>("Grade"),
    Owned<&TComic::CovrPrice>("CovrPrice"),
    // Money: the amount times 10000.
    {"Value", [](TComic& c) { return QVariant(static_cast<qlonglong>(c.Value())); }},
    Derived<&TComic::FullTitle>("FullTitle"),
    Derived<&TComic::ShortDisplayString>("ShortDisplayString"),
    Derived<&TComic::DynSerieLetter>("DynSerieLetter"),
    Owned<&TComic::ReadingDate>("ReadingDate"),
    Number<&TComic::ReadTimes, &TComic::SetReadTimes>("ReadTimes"),
    {"IsTPB", [](TComic& c) { return QVariant(c.IsTPB()); },
     [](TComic& c, const QVariant& v) {
         // Qt reads the texts "false", "0" and the empty string as false and other text as true,
         // so an unexpected word sets the flag instead of being refused.
         if (!v.canConvert<bool>())
             return false;
         c.SetIsTPB(v.toBool());
         return true;
     }},
    CheckState<&TComic::TPB, &TComic::SetTPB>("TPB"),
    Derived<&TComic::SlabCertUrl>("SlabCertUrl"),
    {"SoldPrice", [](TComic& c) { return QVariant(static_cast<qlonglong>(c.SoldPrice())); },
     [](TComic& c, const QVariant& v) {
         bool ok = false;
         // Taken as a 64-bit whole number, since an int would end at 2147483647. A text with
         // decimals such as "12.50" doesn't convert and is refused.
         const qlonglong money = v.toLongLong(&ok);
         if (ok)
             c.SetSoldPrice(money);
         return ok;
     }},
    Owned<&TComic::SoldDate>("SoldDate"),
    Owned<&TComic::BaggedDate>("BaggedDate"),
    Text<&TComic::CertNumber, &TComic::SetCertNumber>("CertNumber"),
    Number<&TComic::LabelType, &TComic::SetLabelType>("LabelType"),
    Text<&TComic::CustomLabel, &TComic::SetCustomLabel>("CustomLabel"),
    Number<&TComic::PageQuality, &TComic::SetPageQuality>("PageQuality"),
    Derived<&TComic::DynLabelType>("DynLabelType"),
    Derived<&TComic::DynPageQuality>("DynPageQuality"),
    Derived<&TComic::DynCustomLabel>("DynCustomLabel"),
};

// Returns null for an unknown name, which the callers below test for.
const TPublishedProperty* FindProperty(const QString& name)
{
    // Built once, on the first lookup, and shared by later calls. The stored pointers stay valid
    // because the table they point into has static lifetime.
    static const QHash<QString, const TPublishedProperty*> byName = [] {
        QHash<QString, const TPublishedProperty*> table;
        for (const TPublishedProperty& property : kProperties)
            table.insert(QString::fromLatin1(property.name).toLower(), &property);
        return table;
    }();
    // Lowered just like the keys, so "ISTPB" and "isTpb" find the same row.
    return byName.value(name.toLower(), nullptr);
}

} // namespace

// Gives the names in table order and in their written case, not in the lowered form used for
// lookup.
QStringList TComic::PublishedPropertyNames()
{
    QStringList names;
    for (const TPublishedProperty& property : kProperties)
        names << QString::fromLatin1(property.name);
    return names;
}

// False has two meanings here: the property is only read, or there is no such name.
bool TComic::IsPublishedPropertyWritable(const QString& name)
{
    const TPublishedProperty* property = FindProperty(name);
    return property && property->write;
}

QVariant TComic::PublishedValue(const QString& name)
{
    const TPublishedProperty* property = FindProperty(name);
    // An unknown name gives an invalid QVariant.
    return property ? property->read(*this) : QVariant();
}

bool TComic::SetPublishedValue(const QString& name, const QVariant& value)
{
    const TPublishedProperty* property = FindProperty(name);
    // The tests run left to right, so a missing row or a null writer is never called. True means
    // the value was accepted and passed to the setter; an unknown name, a read-only property and
    // an unsuitable value all give false.
    return property && property->write && property->write(*this, value);
}
