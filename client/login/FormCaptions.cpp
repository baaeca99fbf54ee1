/*
 * ApplyCaptions walks all descendants of a form and CaptionOf looks each one up in the language
 * table by its object name, converted to Latin-1. A missing name or key yields no value, which is
 * kept apart from an empty caption.
 */
#include "client/login/FormCaptions.h"

#include "client/text/MultiLang.h"

#include "platform/Latin1.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QTabWidget>

#include <optional>

namespace client {
namespace {

std::optional<QString> CaptionOf(const TMultiLang& Texts, const QWidget& Control)
{
    if (Control.objectName().isEmpty()) return std::nullopt;
    const std::optional<std::string> text = Texts.Find(platform::ToLatin1(Control.objectName()));
    if (!text) return std::nullopt;
    return platform::FromLatin1(*text);
}

} // namespace

void ApplyCaptions(const TMultiLang& Texts, QWidget& Form)
{
    for (QWidget* control : Form.findChildren<QWidget*>()) {
        if (auto* tabs = qobject_cast<QTabWidget*>(control)) {
            // A tab's text is looked up by the name of its page, not of the tab widget.
            for (int index = 0; index < tabs->count(); ++index)
                if (const auto caption = CaptionOf(Texts, *tabs->widget(index))) tabs->setTabText(index, *caption);
            continue;
        }
        const std::optional<QString> caption = CaptionOf(Texts, *control);
        if (!caption) continue;
        // The cast picks the setter; a control of another kind is left unchanged even when its
        // name is a key.
        if (auto* button = qobject_cast<QAbstractButton*>(control))
            button->setText(*caption);
        else if (auto* label = qobject_cast<QLabel*>(control))
            label->setText(*caption);
        else if (auto* group = qobject_cast<QGroupBox*>(control))
            group->setTitle(*caption);
    }
}

} // namespace client
