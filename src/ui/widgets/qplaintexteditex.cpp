/*
 * Paints a placeholder label in place of the text while the document is empty and the editor has
 * no focus. Focus changes repaint the viewport so the label appears and disappears.
 */
#include "ui/widgets/qplaintexteditex.h"

#include <QLabel>
#include <QPainter>
#include <QTextDocument>

namespace Lumarail {

QPlainTextEditEx::~QPlainTextEditEx()
{
    if (m_ownsLabel)
        delete m_label.data();
}

void QPlainTextEditEx::setDefaultLabel(QLabel *label)
{
    // A label owned before is deleted when it is replaced, but not when the same label is set
    // again.
    if (m_ownsLabel && m_label != label)
        delete m_label.data();
    m_label = label;
    m_ownsLabel = label && !label->parent();
    if (document()->isEmpty())
        viewport()->update();
}

bool QPlainTextEditEx::showsDefaultLabel() const
{
    return m_label && document()->isEmpty() && !hasFocus();
}

void QPlainTextEditEx::paintEvent(QPaintEvent *event)
{
    if (!showsDefaultLabel()) {
        QPlainTextEdit::paintEvent(event);
        return;
    }
    const int margin = qRound(document()->documentMargin());
    // The label fills the viewport inside the document margin: a 300x100 viewport with margin 4
    // gets a 292x92 label, drawn at (4, 4).
    m_label->resize(viewport()->size() - QSize(2 * margin, 2 * margin));
    // Rendered into a picture first: rendering the label straight onto the viewport's painter
    // is lost when the whole window is being grabbed.
    const QPixmap label = m_label->grab();
    QPainter painter(viewport());
    painter.drawPixmap(margin, margin, label);
}

void QPlainTextEditEx::focusInEvent(QFocusEvent *event)
{
    if (m_label && document()->isEmpty())
        viewport()->update();
    QPlainTextEdit::focusInEvent(event);
}

void QPlainTextEditEx::focusOutEvent(QFocusEvent *event)
{
    if (m_label && document()->isEmpty())
        viewport()->update();
    QPlainTextEdit::focusOutEvent(event);
}

} // namespace Lumarail
