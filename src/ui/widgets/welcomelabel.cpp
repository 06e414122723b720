#include "ui/widgets/welcomelabel.h"

namespace Lumarail {

WelcomeLabel::WelcomeLabel(QWidget *parent)
    : QLabel(stepsText(), parent)
{
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
    setTextFormat(Qt::RichText);
}

QString WelcomeLabel::stepsText()
{
    const auto icon = [](const char *name) {
        return QStringLiteral("<img src=\":/toolbar/%1.svg\" width=\"24\" height=\"24\" "
                              "style=\"vertical-align:middle\">")
            .arg(QLatin1String(name));
    };
    return QStringLiteral(
        "<div style=\"color:#999999; font-family:'Open Sans Condensed Light','Open Sans'; "
        "font-size:16px\"><p style=\"font-size:28px\">%1</p><p>1. %2</p><p>2. %3</p>"
        "<p>3. %4</p></div>")
        .arg(tr("Make a slider in three steps"),
            tr("Drag and drop images or folders with images here to get started, or click %1 "
               "<b>Add images</b>.")
                .arg(icon("add")),
            tr("Choose skin %1, color and effect %2, and set advanced options %3.")
                .arg(icon("skins"), icon("info"), icon("prop")),
            tr("Save the slider to a local drive with %1 <b>Save HTML</b>, or publish it to a "
               "server, WordPress or Joomla with %2 <b>Publish</b>.")
                .arg(icon("savedisk"), icon("publish")));
}

} // namespace Lumarail
