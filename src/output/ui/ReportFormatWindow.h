#pragma once

#include "config/SettingsCatalogue.h"
#include "core/Result.h"

#include <QDialog>
#include <QVariantMap>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace usws {

class ConfigStore;
class ReportDesignerWindow;
class UserPrompt;

// "修改报告单格式": the templates of the report format folder, the default
// format, restoring the shipped templates, the print switches and the forced
// font. Opening it needs B_SysSetup; changing templates needs B_EditOtherReport.
class ReportFormatWindow final : public QDialog
{
    Q_OBJECT
public:
    ReportFormatWindow(const QString &formatFolder, ConfigStore &params, UserPrompt &prompt, bool mayEditTemplates,
                       QWidget *parent = nullptr);

    QListWidget *formatList() const { return m_list; }
    QPushButton *button(const QString &caption) const;
    QCheckBox *tick(const QString &caption) const;
    QLabel *defaultLabel() const { return m_default; }

    // "修改报告单": the designer on the selected template, window-modal.
    ReportDesignerWindow *openDesigner();
    void setDefaultFromSelection();
    void restoreShipped();
    void saveForcedFont();

    // Reads a case row by its examination number, so that the designer can
    // preview a real case; unset, it previews sample data only.
    std::function<Result<QVariantMap>(const QString &csid)> findCase;

Q_SIGNALS:
    // A new default format: the main window's format box follows it.
    void defaultFormatChanged(const QString &name);

private:
    void fillList();
    void storeFlag(QCheckBox *box, SettingRef key);

    QString m_folder;
    ConfigStore &m_params;
    UserPrompt &m_prompt;
    QListWidget *m_list;
    QLabel *m_default;
    QComboBox *m_charset;
    QComboBox *m_fontName;
    QCheckBox *m_fontUsed;
    QCheckBox *m_fontChange;
};

} // namespace usws
