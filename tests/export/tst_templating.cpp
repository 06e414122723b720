/*
 * Checks the script-based templating helpers. translateTemplate turns template text into a script
 * that appends literal text, $expression$ values and <?code?> blocks to outStream inside an
 * immediately called function; templating runs that script in a QScriptEngine and either replaces
 * the text with the output or leaves it unchanged and returns an error naming the template line.
 * substituteVars and substitutePath replace $name$ and $rel#name$ from a map, evalScript runs a
 * script file and reports errors with the file path, and ScriptWatchdog's process-wide time limit
 * stops endless loops. The watchdog cases lower that limit and put the previous value back.
 */
#include "export/scriptwatchdog.h"
#include "export/templating.h"

#include <QElapsedTimer>
#include <QScriptEngine>
#include <QTemporaryDir>
#include <QtTest>

using namespace Lumarail;

namespace {
// The wrapper every translation must have; the function scope keeps var declarations of a run from
// becoming globals.
const QString prologue = QStringLiteral("(function(){var outStream=\"\";");
const QString epilogue = QStringLiteral(";return outStream})()");

// Runs a template in an engine whose globals are the given variables.
QString render(const QString &templ, QString *error = nullptr, const QVariantMap &vars = {},
    QScriptEngine *shared = nullptr)
{
    // A fresh engine per call unless shared is given, which lets a case keep globals between
    // calls.
    QScriptEngine local;
    QScriptEngine &engine = shared ? *shared : local;
    for (auto it = vars.cbegin(); it != vars.cend(); ++it)
        engine.globalObject().setProperty(it.key(), engine.toScriptValue(it.value()));
    QString text = templ;
    // On success the text is replaced in place by the output and the message is empty.
    const QString message = templating(engine, text, QStringLiteral("page.html"));
    if (error)
        *error = message;
    return text;
}
} // namespace

class TestTemplating : public QObject
{
    Q_OBJECT

private slots:
    void translate_data();
    void translate();
    void render_data();
    void render();
    void errors_data();
    void errors();
    void globalsPersistInOneEngine();
    void runawayTemplateIsStopped();
    void substituteVars_data();
    void substituteVars();
    void substitutePath_data();
    void substitutePath();
    void evalScript();
    void evalScriptErrors_data();
    void evalScriptErrors();
    void runawayScriptIsStopped();

private:
    QTemporaryDir m_dir;
    QString writeScript(const QString &name, const QByteArray &bytes);
};

void TestTemplating::translate_data()
{
    QTest::addColumn<QString>("templ");
    QTest::addColumn<QString>("body");

    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("plain") << "abc"
                           << "outStream+=\"abc\";";
    QTest::newRow("line feed") << "a\nb"
                               << "outStream+=\"a\\n\"\n+\"b\";";
    QTest::newRow("quote and CRLF") << "say \"hi\"\r\n"
                                    << "outStream+=\"say \\\"hi\\\"\\r\\n\"\n+\"\";";
    // A backslash is not escaped, so it keeps its script meaning when the literal runs.
    QTest::newRow("backslash kept") << "a\\eb"
                                    << "outStream+=\"a\\eb\";";
    QTest::newRow("expression") << "$x$"
                                << "outStream+=\"\";outStream+=(x);";
    QTest::newRow("two expressions")
        << "$a$$b$"
        << "outStream+=\"\";outStream+=(a);outStream+=\"\";outStream+=(b);";
    QTest::newRow("text around expression") << "a$x$b"
                                            << "outStream+=\"a\";outStream+=(x);outStream+=\"b\";";
    // An unclosed dollar takes the rest of the text as the expression.
    QTest::newRow("unclosed dollar") << "a$x y"
                                     << "outStream+=\"a\";outStream+=(x y);";
    QTest::newRow("empty expression") << "$$"
                                      << "outStream+=\"\";outStream+=();";
    QTest::newRow("code") << "a<?x?>b"
                          << "outStream+=\"a\";x;outStream+=\"b\";";
    QTest::newRow("code only") << "<?x?>"
                               << "x;";
    QTest::newRow("code keeps line feeds") << "<?x\ny?>\n"
                                           << "x\ny;outStream+=\"\\n\"\n+\"\";";
    // An unclosed code block takes the rest of the text as code, with $y$ left as written.
    QTest::newRow("unclosed code") << "a<? x $y$"
                                   << "outStream+=\"a\"; x $y$;";
    QTest::newRow("dollar does not span code")
        << "a$b<?c?>d$e"
        << "outStream+=\"a\";outStream+=(b);c;outStream+=\"d\";outStream+=(e);";
    // The first ?> ends the code even inside a script string, so "\"?> is left over and becomes
    // literal text.
    QTest::newRow("code ends at first close") << "<?s=\"?>\"?>"
                                              << "s=\";outStream+=\"\\\"?>\";";
}

void TestTemplating::translate()
{
    QFETCH(QString, templ);
    QFETCH(QString, body);
    QCOMPARE(translateTemplate(templ), prologue + body + epilogue);
}

void TestTemplating::render_data()
{
    QTest::addColumn<QString>("templ");
    QTest::addColumn<QVariantMap>("vars");
    QTest::addColumn<QString>("expected");

    const QVariantMap vars { { QStringLiteral("ImageCount"), 3 },
        { QStringLiteral("PublishType"), QStringLiteral("html") },
        { QStringLiteral("ieSupport"), true } };

    QTest::newRow("empty") << QString() << QVariantMap() << QString();
    QTest::newRow("plain text") << "<p class=\"x\">a\n b</p>\n"
                                << QVariantMap() << "<p class=\"x\">a\n b</p>\n";
    QTest::newRow("CRLF kept") << "a\r\nb\r\n" << QVariantMap() << "a\r\nb\r\n";
    // Because backslashes reach the script literal as they are, a doubled one gives a single
    // backslash in the output.
    QTest::newRow("doubled backslash")
        << "content:\"\\\\e800\"" << QVariantMap() << "content:\"\\e800\"";
    // A lone backslash acts as a script escape: \e gives e and \n a line feed.
    QTest::newRow("lone backslash escapes") << "\\e800 \\n" << QVariantMap() << "e800 \n";
    QTest::newRow("expression") << "n=$ImageCount * 2$;" << vars << "n=6;";
    QTest::newRow("string and boolean")
        << "$PublishType$ $ieSupport$ $!ieSupport$" << vars << "html true false";
    QTest::newRow("this property") << "$this[\"PublishType\"]$" << vars << "html";
    // A missing property read through this gives the text undefined, while a missing bare name is
    // an error (see errors_data).
    QTest::newRow("missing property of this") << "[$this.progress$]" << vars << "[undefined]";
    QTest::newRow("null") << "$null$" << QVariantMap() << "null";
    QTest::newRow("escaped dollar") << "$\"\\u0024\"$5" << QVariantMap() << "$5";
    QTest::newRow("code appends") << "a<? outStream += \"$\"; ?>b" << QVariantMap() << "a$b";
    QTest::newRow("loop over blocks")
        << "<ul><? for (var i = 0; i < ImageCount; ++i) { ?>\n<li>$i + 1$</li><? } ?>\n</ul>"
        << vars << "<ul>\n<li>1</li>\n<li>2</li>\n<li>3</li>\n</ul>";
    QTest::newRow("if else with braces")
        << "<? if (ieSupport) { ?>old<? } else { ?>new<? } ?>" << vars << "old";
    QTest::newRow("skipped branch")
        << "<? if (PublishType == \"page\") { ?>$missing$<? } ?>ok" << vars << "ok";
    QTest::newRow("unclosed code block")
        << "a<? outStream += \"b\";\noutStream += \"c\";" << QVariantMap() << "abc";
    // The var stays inside the run's function yet is seen by the expression that follows in the
    // same run.
    QTest::newRow("var is local to the run") << "<? var i = 4; ?>$i$" << QVariantMap() << "4";
}

void TestTemplating::render()
{
    QFETCH(QString, templ);
    QFETCH(QVariantMap, vars);
    QFETCH(QString, expected);
    QString error;
    QCOMPARE(::render(templ, &error, vars), expected);
    QCOMPARE(error, QString());
}

void TestTemplating::errors_data()
{
    QTest::addColumn<QString>("templ");
    QTest::addColumn<QString>("pattern");

    // Errors are "<kind>: <message> at line N", with N counted in template lines.
    QTest::newRow("empty expression") << "a\n$$\n"
                                      << "^SyntaxError: .* at line 2$";
    QTest::newRow("missing bare name") << "1\n2\n3\n4\n5\n6\n<b>$missing$</b>\n8\n"
                                       << "^ReferenceError: .*missing.* at line 7$";
    QTest::newRow("throw on line 7") << "<?\n\n\n\n\n\nthrow new Error(\"boom\")\n?>"
                                     << "^Error: boom at line 7$";
    // A thrown string is reported as the string alone, without a kind.
    QTest::newRow("throw a string on line 3") << "a\nb\n<? throw \"stop\" ?>"
                                              << "^stop at line 3$";
    QTest::newRow("syntax error on line 7") << "1\n2\n3\n4\n5\n6\n<? if ( ?>\n8"
                                            << "^SyntaxError: .* at line 7$";
    QTest::newRow("CRLF lines") << "a\r\nb\r\n$missing$\r\n"
                                << "at line 3$";
    QTest::newRow("CRLF lines in code") << "a\r\n<? var x = 1;\r\n\r\nthrow \"crlf\"; ?>\r\n"
                                        << "^crlf at line 4$";
    // The ?> inside the string ends the code block early, leaving var s = " unfinished.
    QTest::newRow("close inside a string") << "x\n<? var s = \"?>\"; ?>"
                                           << "^SyntaxError: .* at line 2$";
    // Without braces the literal append for a becomes its own statement between if and else, which
    // leaves else without an if.
    QTest::newRow("if else without braces") << "<? if (true) ?>a<? else ?>b"
                                            << "^SyntaxError: .* at line 1$";
}

void TestTemplating::errors()
{
    QFETCH(QString, templ);
    QFETCH(QString, pattern);
    QString error;
    const QString text = ::render(templ, &error);
    QVERIFY2(QRegularExpression(pattern).match(error).hasMatch(), qPrintable(error));
    // On any error the text is left exactly as given.
    QCOMPARE(text, templ);
}

// shared is assigned without var and becomes a global of the engine; own is local to the first
// run's function, so this.own is undefined in the second run.
void TestTemplating::globalsPersistInOneEngine()
{
    QScriptEngine engine;
    QString error;
    QCOMPARE(
        ::render(QStringLiteral("<? shared = 5; var own = 1; ?>"), &error, {}, &engine), QString());
    QCOMPARE(::render(QStringLiteral("$shared$ $this.own$"), &error, {}, &engine),
        QStringLiteral("5 undefined"));
    QCOMPARE(error, QString());
}

// The time limit is process-wide, so it is saved here and restored right after the run.
void TestTemplating::runawayTemplateIsStopped()
{
    const int previous = ScriptWatchdog::timeLimit();
    ScriptWatchdog::setTimeLimit(300);
    QScriptEngine engine;
    QElapsedTimer timer;
    timer.start();
    QString error;
    const QString templ = QStringLiteral("a\n<? while (true) {} ?>");
    QCOMPARE(::render(templ, &error, {}, &engine), templ);
    const qint64 elapsed = timer.elapsed();
    ScriptWatchdog::setTimeLimit(previous);

    // Only the first ten characters of the watchdog's message are compared, followed by the
    // template line of the loop.
    QVERIFY2(error.startsWith(ScriptWatchdog::message().left(10)), qPrintable(error));
    QVERIFY2(error.endsWith(QLatin1String(" at line 2")), qPrintable(error));
    // QElapsedTimer counts milliseconds, so the loop must have stopped within five seconds.
    QVERIFY2(elapsed < 5000, qPrintable(QString::number(elapsed)));
    // The engine is usable again after the abort.
    QCOMPARE(::render(QStringLiteral("$1 + 1$"), &error, {}, &engine), QStringLiteral("2"));
    QCOMPARE(error, QString());
}

void TestTemplating::substituteVars_data()
{
    QTest::addColumn<QVariantMap>("vars");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    auto one = [](const QVariant &value) { return QVariantMap { { QStringLiteral("v"), value } }; };
    // Numbers are written with 15 significant digits in the shortest form, switching to exponent
    // notation for large and small values: 1e20 gives 1e+20 and 0.00001 gives 1e-05.
    QTest::newRow("string") << one(QStringLiteral("x y")) << "[$v$|$v$]"
                            << "[x y|x y]";
    QTest::newRow("integer") << one(2000) << "$v$"
                             << "2000";
    QTest::newRow("half") << one(0.5) << "$v$"
                          << "0.5";
    QTest::newRow("negative") << one(-12.25) << "$v$"
                              << "-12.25";
    QTest::newRow("large") << one(1e20) << "$v$"
                           << "1e+20";
    QTest::newRow("small") << one(0.00001) << "$v$"
                           << "1e-05";
    QTest::newRow("fifteen digits") << one(1.0 / 3) << "$v$"
                                    << "0.333333333333333";
    // 123456789012345678 has 18 digits, so it is rounded to 15 significant ones and written as
    // 1.23456789012346e+17, while the 15-digit integer below stays exact.
    QTest::newRow("long integer") << one(qlonglong(123456789012345678)) << "$v$"
                                  << "1.23456789012346e+17";
    QTest::newRow("fifteen digit integer") << one(qlonglong(123456789012345)) << "$v$"
                                           << "123456789012345";
    QTest::newRow("booleans") << QVariantMap { { QStringLiteral("a"), true },
        { QStringLiteral("b"), false } }
                              << "$a$,$b$"
                              << "true,false";
    // Names match case-sensitively and only when closed by a second dollar.
    QTest::newRow("unknown name kept") << one(1) << "$w$ $V$ $v"
                                       << "$w$ $V$ $v";
    // Keys are replaced one after another over the whole text in map order: a is replaced first
    // and inserts $b$, which b then replaces.
    QTest::newRow("later key substituted again")
        << QVariantMap { { QStringLiteral("a"), QStringLiteral("<$b$>") },
               { QStringLiteral("b"), QStringLiteral("B") } }
        << "$a$"
        << "<B>";
    // b is replaced last, so the $a$ it inserts is never replaced.
    QTest::newRow("earlier key not substituted again")
        << QVariantMap { { QStringLiteral("a"), QStringLiteral("A") },
               { QStringLiteral("b"), QStringLiteral("<$a$>") } }
        << "$b$"
        << "<$a$>";
    // QVariantMap orders keys by UTF-16 code unit, so Z (0x5A) comes before a (0x61): $Z$ becomes
    // $a$, then done.
    QTest::newRow("order by code unit")
        << QVariantMap { { QStringLiteral("Z"), QStringLiteral("$a$") },
               { QStringLiteral("a"), QStringLiteral("done") } }
        << "$Z$"
        << "done";
}

void TestTemplating::substituteVars()
{
    QFETCH(QVariantMap, vars);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    Lumarail::substituteVars(vars, text);
    QCOMPARE(text, expected);
}

void TestTemplating::substitutePath_data()
{
    QTest::addColumn<QString>("dir");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // $rel#name$ becomes the mapped path relative to dir: from / it is the path itself, from
    // /other/deep it is ../../engine/style.css.
    QTest::newRow("top folder") << "/"
                                << "$rel#style.css$"
                                << "engine/style.css";
    QTest::newRow("same folder") << "/engine"
                                 << "$rel#style.css$"
                                 << "style.css";
    QTest::newRow("deeper in the sub-folder") << "/engine"
                                              << "$rel#pic.png$"
                                              << "img/pic.png";
    QTest::newRow("outside the sub-folder") << "/other/deep"
                                            << "$rel#style.css$"
                                            << "../../engine/style.css";
    // From /engine/img/a the folder engine is two levels up, so $rel#enginePath$/x gives ../../x.
    QTest::newRow("ancestor folder") << "/engine/img/a"
                                     << "$rel#enginePath$/x"
                                     << "../../x";
    QTest::newRow("own folder") << "/engine"
                                << "$rel#enginePath$"
                                << ".";
    // The plain $name$ form and names not in the map are left as written.
    QTest::newRow("plain form untouched") << "/engine"
                                          << "$style.css$ $rel#none$"
                                          << "$style.css$ $rel#none$";
    // With an empty dir nothing is replaced.
    QTest::newRow("no folder") << ""
                               << "$rel#style.css$"
                               << "$rel#style.css$";
}

void TestTemplating::substitutePath()
{
    QFETCH(QString, dir);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    const QVariantMap paths { { QStringLiteral("style.css"), QStringLiteral("engine/style.css") },
        { QStringLiteral("pic.png"), QStringLiteral("engine/img/pic.png") },
        { QStringLiteral("enginePath"), QStringLiteral("engine") } };
    Lumarail::substitutePath(paths, dir, text);
    QCOMPARE(text, expected);
}

// Returns an empty string when the file cannot be opened or not every byte is written.
QString TestTemplating::writeScript(const QString &name, const QByteArray &bytes)
{
    const QString path = m_dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

void TestTemplating::evalScript()
{
    // Text after a zero byte is not part of the script.
    const QString first = writeScript(QStringLiteral("first.qs"),
        QByteArray("var word = \"gr\xc3\xbc\xc3\x9f\";\nfunction twice(x) { return x + x; }\n")
            + QByteArray(1, '\0') + QByteArray("this is not a script ("));
    // The second script runs in the same engine and uses word and twice defined by the first.
    const QString second
        = writeScript(QStringLiteral("second.qs"), "var result = twice(word).length;\n");
    QScriptEngine engine;
    // Had the text after the zero byte been run, its unbalanced "(" would have given a syntax
    // error here.
    QCOMPARE(Lumarail::evalScript(&engine, first), QString());
    QCOMPARE(Lumarail::evalScript(&engine, second), QString());
    // The non-ASCII UTF-8 bytes come back as the same text through fromUtf8, so the file is read
    // as UTF-8.
    QCOMPARE(engine.globalObject().property(QStringLiteral("word")).toString(),
        QString::fromUtf8("gr\xc3\xbc\xc3\x9f"));
    QCOMPARE(engine.globalObject().property(QStringLiteral("result")).toInt32(), 8);
}

void TestTemplating::evalScriptErrors_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QString>("pattern");
    // Set for errors that also print a debug line with line and column, which the test then
    // expects.
    QTest::addColumn<bool>("logged");

    QTest::newRow("reference error")
        << QByteArray("var a = 1;\n\nb.c = 2;\n") << "^ReferenceError: .* at line 3$" << false;
    QTest::newRow("throw") << QByteArray("\nthrow \"bad\";") << "^bad at line 2$" << false;
    // The line of the throw (2) is reported, not the line of the call (5).
    QTest::newRow("throw in a function")
        << QByteArray("function f() {\n  throw 5;\n}\n\nf();\n") << "^5 at line 2$" << false;
    QTest::newRow("syntax error") << QByteArray("var a = [1,\n2;\n")
                                  << "^SyntaxError: .* at line 2$" << true;
}

void TestTemplating::evalScriptErrors()
{
    QFETCH(QByteArray, script);
    QFETCH(QString, pattern);
    QFETCH(bool, logged);
    const QString path = writeScript(QStringLiteral("error.qs"), script);
    if (logged)
        QTest::ignoreMessage(
            QtDebugMsg, QRegularExpression(QStringLiteral(" at line \\d+ column ")));
    QScriptEngine engine;
    const QString error = Lumarail::evalScript(&engine, path);
    // An error is two lines: the message with its line, then the script's path.
    const QStringList lines = error.split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 2);
    QVERIFY2(QRegularExpression(pattern).match(lines.at(0)).hasMatch(), qPrintable(error));
    QCOMPARE(lines.at(1), path);

    const QString missing = m_dir.filePath(QStringLiteral("missing.qs"));
    // A missing file gives "Can't open file", a line feed and its path.
    QCOMPARE(Lumarail::evalScript(&engine, missing), QStringLiteral("Can't open file\n") + missing);
}

void TestTemplating::runawayScriptIsStopped()
{
    const int previous = ScriptWatchdog::timeLimit();
    ScriptWatchdog::setTimeLimit(300);
    const QString path = writeScript(
        QStringLiteral("loop.qs"), "var n = 0;\nfunction spin() {\n  for (;;) ++n;\n}\nspin();\n");
    QScriptEngine engine;
    const QString error = Lumarail::evalScript(&engine, path);
    ScriptWatchdog::setTimeLimit(previous);
    // The reported line is the one holding the endless for loop, followed by the path.
    QVERIFY2(error.endsWith(QLatin1String(" at line 3\n") + path), qPrintable(error));
    // n above zero shows the loop ran before it was stopped and the global kept its value.
    QVERIFY(engine.globalObject().property(QStringLiteral("n")).toInt32() > 0);
}

QTEST_GUILESS_MAIN(TestTemplating)
#include "tst_templating.moc"
