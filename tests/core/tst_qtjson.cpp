/*
 * Pins down how QtJson::parse turns JSON text into QVariants and reports success through its bool
 * out-parameter. Data-driven rows feed scalars and failures, while the other slots check maps,
 * lists, lenient commas, a null string and nesting depth. The expectations record the parser's
 * lenient behaviour: whole numbers become qulonglong or qlonglong by sign, unknown escapes drop
 * out, and extra commas are tolerated.
 */
#include "core/qtjson.h"

#include <QTest>

using namespace Lumarail;

class TestQtJson : public QObject
{
    Q_OBJECT

private slots:
    void scalars_data();
    void scalars();
    void containers();
    void lenientSeparators();
    void failures_data();
    void failures();
    void nullText();
    void deepNestingFails();
};

void TestQtJson::scalars_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QVariant>("expected");
    // Whole numbers carry their sign in the type: a plain 42 is unsigned, -2 is signed, and only a
    // dot makes a double.
    QTest::newRow("unsigned") << QStringLiteral("42") << QVariant(qulonglong(42));
    QTest::newRow("signed") << QStringLiteral("-2") << QVariant(qlonglong(-2));
    QTest::newRow("double") << QStringLiteral("3.5") << QVariant(3.5);
    // An exponent without a dot is not read as a number; parse still reports success and gives an
    // unsigned zero.
    QTest::newRow("exponent without dot is 0") << QStringLiteral("1e3") << QVariant(qulonglong(0));
    // A minus inside the digits makes the run unreadable, so the result is the same zero rather
    // than 1 or a failure.
    QTest::newRow("bad run is 0") << QStringLiteral("1-2") << QVariant(qulonglong(0));
    // Reading stops at the first character that cannot continue the number, and ok stays true.
    QTest::newRow("trailing garbage ignored")
        << QStringLiteral("12abc") << QVariant(qulonglong(12));
    QTest::newRow("true") << QStringLiteral(" true") << QVariant(true);
    QTest::newRow("false") << QStringLiteral("false") << QVariant(false);
    // Keywords are matched by their leading letters only, so the letters after true are not
    // checked.
    QTest::newRow("keyword by letters") << QStringLiteral("trueish") << QVariant(true);
    QTest::newRow("escapes") << QStringLiteral("\"\\u0041\\q\"") << QVariant(QStringLiteral("A"));
    QTest::newRow("all escapes") << QStringLiteral("\"\\\"\\/\\\\\\b\\f\\n\\r\\t\"")
                                 << QVariant(QStringLiteral("\"/\\\b\f\n\r\t"));
    QTest::newRow("bad hex gives nul")
        << QStringLiteral("\"\\uzzzz\"") << QVariant(QString(QChar(0)));
    // A raw tab inside the quotes is kept as it is rather than rejected.
    QTest::newRow("control chars literal")
        << QStringLiteral("\"a\tb\"") << QVariant(QStringLiteral("a\tb"));
}

void TestQtJson::scalars()
{
    QFETCH(QString, json);
    QFETCH(QVariant, expected);
    bool ok = false;
    const QVariant v = QtJson::parse(json, ok);
    QVERIFY(ok);
    // Types are compared first because QVariant comparison can match values across numeric types,
    // so an int 42 could otherwise pass for qulonglong(42).
    QCOMPARE(v.type(), expected.type());
    QCOMPARE(v, expected);
}

void TestQtJson::containers()
{
    bool ok = false;
    const QVariantMap map
        = QtJson::parse(QStringLiteral("{\"a\":1,\"b\":[true,null,-2,3.5],\"a\":7}"), ok).toMap();
    QVERIFY(ok);
    QCOMPARE(map.keys(), QStringList({ QStringLiteral("a"), QStringLiteral("b") }));
    QCOMPARE(map.value(QStringLiteral("a")), QVariant(qulonglong(7)));
    const QVariantList list = map.value(QStringLiteral("b")).toList();
    QCOMPARE(list.size(), 4);
    QCOMPARE(list.at(0), QVariant(true));
    // JSON null comes back as an invalid QVariant, not as an empty string or zero.
    QVERIFY(!list.at(1).isValid());
    QCOMPARE(list.at(2), QVariant(qlonglong(-2)));
    QCOMPARE(list.at(3), QVariant(3.5));
}

void TestQtJson::lenientSeparators()
{
    bool ok = false;
    // Empty slots between and after commas are skipped rather than producing null entries.
    QCOMPARE(QtJson::parse(QStringLiteral("[1,,2,]"), ok).toList(),
        QVariantList({ qulonglong(1), qulonglong(2) }));
    QVERIFY(ok);
    // A leading comma inside an object is skipped in the same way.
    const QVariantMap map = QtJson::parse(QStringLiteral("{,\"a\":1}"), ok).toMap();
    QVERIFY(ok);
    QCOMPARE(map.value(QStringLiteral("a")), QVariant(qulonglong(1)));
}

void TestQtJson::failures_data()
{
    QTest::addColumn<QString>("json");
    QTest::newRow("missing colon") << QStringLiteral("{\"a\" 1}");
    QTest::newRow("unterminated array") << QStringLiteral("[1, 2");
    QTest::newRow("unterminated object") << QStringLiteral("{\"a\":1");
    QTest::newRow("unterminated string") << QStringLiteral("\"abc");
    QTest::newRow("backslash at end") << QStringLiteral("\"abc\\");
    QTest::newRow("short unicode escape") << QStringLiteral("\"\\u00");
    QTest::newRow("empty") << QString(QLatin1String(""));
    QTest::newRow("only spaces") << QStringLiteral("   ");
    QTest::newRow("stray colon") << QStringLiteral(":");
    // A form feed does not count as white space here, so it makes the parse fail.
    QTest::newRow("form feed is no white space") << QStringLiteral("\f1");
}

void TestQtJson::failures()
{
    QFETCH(QString, json);
    // ok starts true so that the check proves parse cleared it.
    bool ok = true;
    const QVariant v = QtJson::parse(json, ok);
    QVERIFY(!ok);
    // Containers that fail come back empty, never partly filled.
    if (v.type() == QVariant::Map)
        QVERIFY(v.toMap().isEmpty());
    if (v.type() == QVariant::List)
        QVERIFY(v.toList().isEmpty());
}

void TestQtJson::nullText()
{
    bool ok = false;
    // A null QString is accepted, yielding an invalid QVariant with ok set, unlike the empty
    // string in the failures rows.
    QVERIFY(!QtJson::parse(QString(), ok).isValid());
    QVERIFY(ok);
}

void TestQtJson::deepNestingFails()
{
    // Deep nesting must fail cleanly rather than overflow the stack.
    const QString deep = QString(200000, QLatin1Char('['));
    bool ok = true;
    QtJson::parse(deep, ok);
    QVERIFY(!ok);
    const QString fine = QString(100, QLatin1Char('[')) + QString(100, QLatin1Char(']'));
    // ok still holds false from the previous call, so this passing proves parse sets it true on
    // success.
    QtJson::parse(fine, ok);
    QVERIFY(ok);
}

QTEST_GUILESS_MAIN(TestQtJson)
#include "tst_qtjson.moc"
