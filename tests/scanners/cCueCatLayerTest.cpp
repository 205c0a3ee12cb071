// The keyboard-wedge layers: the CueCat's decoding of what it typed, the
// check digits it leaves out, and finding both devices among the USB
// devices of a fake sysfs tree.
#include "scanners/cCueCatLayer.h"
#include "scanners/cOPR3201Layer.h"
#include "support/CueCatCapture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Captures are made by Encode and Capture, typed into a TCueCatLayer one character at a time, and
// decoded. TDecode holds the order this needs: Init, then AddCatPoop for each character, then
// DecodeCatPoop, after which Barcode and CodeType can be read. The detection tests write vendor
// and product ids into a temporary folder tree instead, and point a layer at it with SetSysfsRoot
// before calling connect.
QByteArray Encode(const QByteArray& text)
{
    return ik::test::CueCatField(text);
}

QByteArray Capture(const QByteArray& type, const QByteArray& barcode)
{
    return ik::test::CueCatCapture(type, barcode);
}

// The layer lives on between runs, so a code type allowed after one run still counts in the next,
// while Run starts the capture and the message afresh.
struct TDecode {
    TCueCatLayer layer;
    QString message;
    bool Run(const QByteArray& capture)
    {
        layer.Init();
        // Where char is signed, a byte above 127 would arrive as a negative code without the cast.
        for (const char c : capture)
            layer.AddCatPoop(quint8(c));
        message.clear();
        return layer.DecodeCatPoop(message);
    }
};

TEST(CueCatLayer, TheDevicesEncodingOfAFieldDecodes)
{
    // c, G, e, n are 2, 32, 4, 13: the bytes 10, 1, 13, and after the
    // exclusive or with 67 the code type IBN.
    EXPECT_EQ(TCueCatLayer::DecodeField("cGen"), QByteArray("IBN"));
    // Four characters carry three bytes. Thirteen digits leave one over, 12 leaves two and 1
    // leaves one, so both kinds of incomplete last group are covered.
    EXPECT_EQ(TCueCatLayer::DecodeField(Encode("9780306406157")), QByteArray("9780306406157"));
    EXPECT_EQ(TCueCatLayer::DecodeField(Encode("12")), QByteArray("12"));
    EXPECT_EQ(TCueCatLayer::DecodeField(Encode("1")), QByteArray("1"));
}

TEST(CueCatLayer, CheckDigitsOfIsbn10AndEan13)
{
    // The weights 10 down to 2 give 27 + 42 + 24 + 24 + 3 + 10 = 130, and 2 more make 132, a
    // multiple of 11.
    QByteArray isbn = "030640615";
    ASSERT_TRUE(TCueCatLayer::AddISBNCheckDigit(isbn));
    EXPECT_EQ(isbn, QByteArray("0306406152"));
    // With the weights 1 and 3 in turn the sum is 93, so 7 completes it to 100.
    QByteArray ean = "978030640615";
    ASSERT_TRUE(TCueCatLayer::AddISBNCheckDigit(ean));
    EXPECT_EQ(ean, QByteArray("9780306406157"));
    // 10 as a check digit is written X.
    QByteArray x = "080442957";
    ASSERT_TRUE(TCueCatLayer::AddISBNCheckDigit(x));
    EXPECT_EQ(x, QByteArray("080442957X"));
    // Five digits are neither length that gets a check digit: the text stays as it is and the call
    // still succeeds.
    QByteArray other = "12345";
    ASSERT_TRUE(TCueCatLayer::AddISBNCheckDigit(other));
    EXPECT_EQ(other, QByteArray("12345"));
}

TEST(CueCatLayer, EachCodeTypeIsDecodedAsItsRuleSays)
{
    struct TCase {
        const char* type;
        const char* barcode;
        bool accepted;
        const char* result;
    };
    // IB5 keeps the first 12 digits and gains the 7; IB2 keeps 9 and gains the 2. A refused
    // barcode can be read as well, in the state it had reached: the last case is already cut to 9
    // characters.
    const TCase cases[] = {
        {"IBN", "9780306406157", true, "9780306406157"},   // 13: no check digit added
        {"IBN", "978030640615712", true, "9780306406157"}, // cut to 13
        {"IB5", "97803064061551234", true, "9780306406157"},
        {"IB2", "03064061512", true, "0306406152"},
        {"E13", "9780306406157", true, "9780306406157"},
        {"E13", "978030640615", true, "9780306406157"},
        {"UPA", "761941341898", true, "761941341898"},
        {"ITF", "00012345", true, "00012345"},
        {"C39", "ABC-12", true, "ABC-12"},
        {"UA5", "76194134189801211", false, "76194134189801211"},
        {"XYZ", "123", false, "123"},
        // A letter where a check digit is added is refused, not a crash.
        {"E13", "97803064A615", false, "97803064A615"},
        {"IB2", "03064A61512", false, "03064A615"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.barcode);
        TDecode decode;
        EXPECT_EQ(decode.Run(Capture(c.type, c.barcode)), c.accepted);
        EXPECT_EQ(decode.layer.Barcode(), QByteArray(c.result));
        EXPECT_EQ(decode.layer.CodeType(), QByteArray(c.type));
        if (!c.accepted) {
            // The message names the barcode and its type.
            EXPECT_TRUE(decode.message.contains(QString::fromLatin1(c.result))) << decode.message.toStdString();
            EXPECT_TRUE(decode.message.contains(QString::fromLatin1(c.type)));
        }
    }
}

TEST(CueCatLayer, AddOnTypesAreReadOnlyOnceAllowed)
{
    TDecode decode;
    const QByteArray capture = Capture("UA5", "76194134189801211");
    EXPECT_FALSE(decode.Run(capture));
    // Run calls Init again before the second decoding, so the permission has to outlast Init.
    decode.layer.AllowCodeType(QStringLiteral("UA5"));
    EXPECT_TRUE(decode.Run(capture));
    EXPECT_EQ(decode.layer.Barcode(), QByteArray("76194134189801211"));
    // Allowed is exact.
    EXPECT_FALSE(decode.Run(Capture("UA2", "7619413418982")));
    EXPECT_FALSE(decode.layer.AllowedCodeType(QStringLiteral("ua5")));
}

TEST(CueCatLayer, OnlyPrintableCharactersUpToZAreCaptured)
{
    TCueCatLayer layer;
    // The codes lie on both sides of each limit: 31 and 32 around the space, 122 and 123 around z.
    // 126 and the line feed are dropped too.
    for (int code : {31, 32, 65, 122, 123, 126, 10})
        layer.AddCatPoop(code);
    EXPECT_EQ(layer.CatPoop(), QByteArray(" Az"));
    layer.CleanFurr();
    EXPECT_TRUE(layer.CatPoop().isEmpty());
}

TEST(CueCatLayer, ACaptureWithThreeFullStopsOrFewerIsRefused)
{
    TDecode decode;
    // Exactly three full stops, the largest number that is still refused.
    EXPECT_FALSE(decode.Run(".abc.cGen.def"));
    EXPECT_FALSE(decode.message.isEmpty());
    EXPECT_FALSE(decode.Run(""));
}

// A sysfs tree with the USB devices given as folder, vendor and product.
class FakeSysfs {
public:
    void Add(const QString& name, const char* vendor, const char* product)
    {
        const QString folder = mRoot.path() + QStringLiteral("/bus/usb/devices/") + name;
        QDir().mkpath(folder);
        Write(folder + QStringLiteral("/idVendor"), vendor);
        Write(folder + QStringLiteral("/idProduct"), product);
    }
    // An interface folder: no ids of its own.
    void AddInterface(const QString& name) { QDir().mkpath(mRoot.path() + QStringLiteral("/bus/usb/devices/") + name); }
    QString Root() const { return mRoot.path(); }

private:
    // ASSERT_TRUE leaves the function with a plain return, so this must stay void.
    static void Write(const QString& fileName, const char* text)
    {
        QFile file(fileName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        // Files in sysfs end with a line feed, so a layer has to compare the id without it.
        file.write("\n");
    }
    QTemporaryDir mRoot;
};

TEST(WedgeDetection, TheDevicesAreFoundByTheirUsbIds)
{
    FakeSysfs sysfs;
    sysfs.Add(QStringLiteral("1-1"), "1d6b", "0002");
    sysfs.Add(QStringLiteral("1-2"), "0458", "0101");
    sysfs.Add(QStringLiteral("2-1.4"), "0458", "0101");
    sysfs.AddInterface(QStringLiteral("1-2:1.0"));
    // The logger writes here by reference, so the list is declared before the layer and outlives
    // it.
    QStringList log;
    TCueCatLayer cueCat;
    cueCat.SetSysfsRoot(sysfs.Root());
    cueCat.AttachLogger([&log](const QString& text, TQZLogLevel) { log << text; });
    EXPECT_TRUE(cueCat.connect());
    EXPECT_EQ(log.first(), QStringLiteral("<<< CueCat CONNECT >>>"));
    // Every device is examined: two CueCats, two lines.
    EXPECT_EQ(log.count(QStringLiteral("CueCat found")), 2);
    EXPECT_TRUE(log.contains(QStringLiteral("Read string: 1-2: vid_0458&pid_0101")));

    TOPR3201Layer hid;
    hid.SetSysfsRoot(sysfs.Root());
    EXPECT_FALSE(hid.connect());
    // The device appears after the first connect failed, so the second call must read the tree
    // again.
    sysfs.Add(QStringLiteral("3-1"), "065A", "0001");
    EXPECT_TRUE(hid.connect());
}

TEST(WedgeDetection, NoTreeMeansNoDevice)
{
    TCueCatLayer cueCat;
    // A root that does not exist is answered like a tree without the device.
    cueCat.SetSysfsRoot(QStringLiteral("/nonexistent/sysfs"));
    EXPECT_FALSE(cueCat.connect());
}

} // namespace
