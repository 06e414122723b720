#pragma once

#include <QPlainTextEdit>
#include <QPointer>

class QLabel;

namespace Lumarail {

// A plain text editor that shows a placeholder label while it is empty and not focused.
class QPlainTextEditEx : public QPlainTextEdit
{
    Q_OBJECT

public:
    using QPlainTextEdit::QPlainTextEdit;
    ~QPlainTextEditEx() override;

    // A label without a parent becomes the editor's and goes with it.
    void setDefaultLabel(QLabel *label);
    QLabel *defaultLabel() const { return m_label; }
    // Whether the placeholder is what the editor shows right now.
    bool showsDefaultLabel() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QPointer<QLabel> m_label;
    bool m_ownsLabel = false;
};

} // namespace Lumarail
