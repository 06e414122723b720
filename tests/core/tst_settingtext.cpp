/*
 * Tests SettingText::fromText, which parses text into a setting value shaped by the key's current
 * value, and toText, which writes a value back as text. The rows show the current value steering
 * the parse: ints take trimmed numbers, bools take 1, 0 or true and false in any case, text keeps
 * what it gets, and an invalid current value takes anything as a string. A refusal comes back as
 * an empty optional, and roundTrip checks that written text reads back unchanged.
 */
#include "core/settingtext.h"

#include <QColor>
#include <QTest>

using namespace Lumarail;

class TestSettingText : public QObject
{
    Q_OBJECT

private slots:
    void fromText_data();
    void fromText();
    void roundTrip_data();
    void roundTrip();
};

void TestSettingText::fromText_data()
{
    QTest::addColumn<QVariant>("current");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("number") << QVariant(640) << QStringLiteral(" 800 ") << true << QVariant(800);
    QTest::newRow("negative number")
        << QVariant(640) << QStringLiteral("-5") << true << QVariant(-5);
    QTest::newRow("word for a number")
        << QVariant(640) << QStringLiteral("wide") << false << QVariant();
    QTest::newRow("bool held by a number key")
        << QVariant(0) << QStringLiteral("TRUE") << true << QVariant(true);
    QTest::newRow("bool 1") << QVariant(false) << QStringLiteral("1") << true << QVariant(true);
    QTest::newRow("bool 0") << QVariant(true) << QStringLiteral("0") << true << QVariant(false);
    QTest::newRow("bool word") << QVariant(true) << QStringLiteral("False") << true
                               << QVariant(false);
    QTest::newRow("bool nonsense")
        << QVariant(true) << QStringLiteral("maybe") << false << QVariant();
    // A text key keeps 0 as the string "0" instead of turning it into a bool or a number.
    QTest::newRow("text keeps 0") << QVariant(QStringLiteral("x")) << QStringLiteral("0") << true
                                  << QVariant(QStringLiteral("0"));
    // An invalid current value means the key has no value yet, and the text is taken as it is.
    QTest::newRow("unknown key") << QVariant() << QStringLiteral("hello") << true
                                 << QVariant(QStringLiteral("hello"));
}

void TestSettingText::fromText()
{
    QFETCH(QVariant, current);
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QFETCH(QVariant, expected);
    const auto value = SettingText::fromText(current, text);
    QCOMPARE(value.has_value(), accepted);
    if (accepted) {
        // Types are compared first since QVariant comparison could match true with 1.
        QCOMPARE(value->type(), expected.type());
        QCOMPARE(*value, expected);
    }
}

void TestSettingText::roundTrip_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::newRow("bool") << QVariant(true);
    QTest::newRow("number") << QVariant(960);
    QTest::newRow("text") << QVariant(QStringLiteral("Open Sans"));
}

// What is written reads back as the same value for a key of the same kind.
void TestSettingText::roundTrip()
{
    QFETCH(QVariant, value);
    // The original value also serves as the current value, so parsing uses the type the text was
    // written from.
    const auto back = SettingText::fromText(value, SettingText::toText(value));
    QVERIFY(back.has_value());
    QCOMPARE(*back, value);
    // A colour is written as lowercase hex with a leading hash, so QColor(0xAB, 0xCD, 0xEF)
    // becomes #abcdef.
    QCOMPARE(SettingText::toText(QVariant(QColor(0xAB, 0xCD, 0xEF))), QStringLiteral("#abcdef"));
}

QTEST_GUILESS_MAIN(TestSettingText)
#include "tst_settingtext.moc"
