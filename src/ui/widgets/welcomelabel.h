#pragma once

#include <QLabel>

namespace Lumarail {

// What an empty window shows: the three steps from pictures to a published slider, with the
// toolbar icons that start each step.
class WelcomeLabel final : public QLabel
{
    Q_OBJECT

public:
    explicit WelcomeLabel(QWidget *parent = nullptr);

    static QString stepsText();
};

} // namespace Lumarail
