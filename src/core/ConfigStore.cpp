/*
 * Keeps config.xml as an in-memory XML tree: loadFromFile parses it once and sets the load state,
 * reads and writes touch only the tree, and save or saveToFile serialize the whole tree in one
 * atomic, owner-only write. Sections are slash-separated element paths under a single root, and
 * findOrCreateNode adds missing elements, so reads can grow the tree too. An unreadable file, a
 * parse failure or a root other than config sets the read-only flag that every save checks first.
 * Free helpers split strings, count files and make GUIDs.
 */
#include "ConfigStore.h"

#include "AppLog.h"
#include "AtomicFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

namespace usws {

ConfigStore::ConfigStore(const QString &fileName)
{
    // The returned status is dropped here; callers learn the outcome from loadState() and
    // isReadOnly().
    loadFromFile(fileName);
}

QString ConfigStore::saveFailedMessage(const QString &reason)
{
    return QStringLiteral("配置文件 config.xml "
                          "保存失败（%1），刚才的设置没有保存，原文件保持不变。请释放磁盘空间或检查文件权限后重试。")
        .arg(reason);
}

QString ConfigStore::damagedFileMessage(const QString &reason)
{
    return QStringLiteral(
               "config.xml 解析失败: %1\n\n程序不会改写这个文件，其中的数据库连接、诊室、超声号和采集设置都无法读取。"
               "请从备份恢复 config.xml，或用 usworkstation --init-station <新目录> 创建新的工作站目录。")
        .arg(reason);
}

QString ConfigStore::missingFileMessage(const QString &path)
{
    return path + QStringLiteral(" 文件没有找到,加载xml失败");
}

Status ConfigStore::loadFromFile(const QString &path)
{
    // Every field tied to an earlier load is reset first, so loading again on the same store
    // starts clean.
    m_fileName = QFileInfo(path).absoluteFilePath();
    m_document = XmlTree();
    m_readOnly = false;
    m_rootErrorLogged = false;
    m_damagedCopy.clear();
    QFile file(m_fileName);
    // A missing file leaves the store writable on an empty tree, so the first save creates the
    // file.
    if (!file.exists()) {
        m_loadState = LoadState::Missing;
        return Status::failure(missingFileMessage(path));
    }
    // A file that exists but cannot be opened counts as damaged, without a copy being made.
    if (!file.open(QIODevice::ReadOnly)) {
        m_loadState = LoadState::Damaged;
        m_readOnly = true;
        return Status::failure(QStringLiteral("config.xml 解析失败: ") + file.errorString());
    }
    // The size check comes before readAll, so an oversized file is never read into memory and
    // fails like a parse error.
    Result<XmlTree> parsed =
        file.size() > MaxFileBytes
            ? Result<XmlTree>::failure(
                  QStringLiteral("文件大小 %1 字节, 超过上限 %2 字节").arg(file.size()).arg(MaxFileBytes))
            : XmlTree::parse(file.readAll());
    if (!parsed) {
        // Keep the user's file intact and work on defaults, refusing saves.
        m_loadState = LoadState::Damaged;
        m_readOnly = true;
        // The copy name adds a yyyyMMdd-HHmmss suffix of the load time, so repeated failures at
        // different seconds keep separate copies.
        m_damagedCopy = m_fileName + QStringLiteral(".damaged-") +
                        QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        QFile::copy(m_fileName, m_damagedCopy);
        appLog(QStringLiteral("config"), QStringLiteral("config.xml 解析失败: ") + parsed.error());
        return Status::failure(damagedFileMessage(parsed.error()));
    }
    if (parsed.value().root()->name() != QLatin1String("config")) {
        // Every setting lives below "config": each read of this file is
        // refused. Say it once, keep the file as it is, refuse saves.
        const QString error = QStringLiteral("已经有一个根元素%1了，不能再加一个不同的根%2")
                                  .arg(parsed.value().root()->name(), QStringLiteral("config"));
        // The tree is kept and m_rootErrorLogged is set, so readString's own root refusal does not
        // log the same problem again.
        m_document = std::move(parsed.value());
        m_loadState = LoadState::Damaged;
        m_readOnly = true;
        m_rootErrorLogged = true;
        appLog(QStringLiteral("config"), error);
        return Status::failure(damagedFileMessage(error));
    }
    m_document = std::move(parsed.value());
    m_loadState = LoadState::Loaded;
    // Leftover temporaries are removed only after a good load; missing and damaged cases leave the
    // folder as it is.
    removeStaleSaveFiles();
    return {};
}

void ConfigStore::removeStaleSaveFiles() const
{
    // A save cut short by a kill or a power loss leaves its temporary file
    // ("config.xml.XXXXXX") beside the config; damaged copies are kept.
    const QFileInfo config(m_fileName);
    // The text after "config.xml" must be a dot and exactly six letters or digits, so names like
    // "config.xml.damaged-..." or "config.xml.bak" never match.
    static const QRegularExpression temporary(QStringLiteral("^\\.[A-Za-z0-9]{6}$"));
    // Files changed within the last minute are skipped, so a save still in progress keeps its
    // temporary file.
    const QDateTime settled = QDateTime::currentDateTime().addSecs(-60);
    const QFileInfoList beside =
        config.absoluteDir().entryInfoList({config.fileName() + QStringLiteral(".*")}, QDir::Files | QDir::Hidden);
    for (const QFileInfo &f : beside) {
        if (!temporary.match(f.fileName().mid(config.fileName().size())).hasMatch() || f.lastModified() > settled)
            continue;
        if (QFile::remove(f.absoluteFilePath()))
            appLog(QStringLiteral("config"), QStringLiteral("removed leftover %1").arg(f.fileName()));
    }
}

Status ConfigStore::save()
{
    if (m_fileName.isEmpty())
        return Status::failure(QStringLiteral("配置文件没有路径"));
    return saveToFile(m_fileName);
}

Status ConfigStore::saveToFile(const QString &path)
{
    // A bare name still means the file this store was loaded from, never the
    // current directory, which file dialogs move.
    QString target = path;
    // For a store loaded from /st/config.xml, saveToFile("copy.xml") writes /st/copy.xml; a store
    // never loaded falls back to the current directory.
    if (QFileInfo(path).isRelative()) {
        const QString base = m_fileName.isEmpty() ? QDir::currentPath() : QFileInfo(m_fileName).absolutePath();
        target = QDir(base).filePath(path);
    }
    // The refusal applies to any target path, not just the loaded file, and its message names the
    // resolved target.
    if (m_readOnly) {
        const QString message = QStringLiteral("配置文件已损坏, 拒绝保存: ") + target;
        appLog(QStringLiteral("config"), message);
        return Status::failure(message);
    }
    // The file holds passwords of shares and FTP accounts.
    const Status written =
        writeFileAtomically(target, m_document.serialize(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (!written) {
        const QString message = saveFailedMessage(written.error());
        appLog(QStringLiteral("config"), QStringLiteral("保存失败 %1: %2").arg(target, written.error()));
        // The reporter hears only write failures; the read-only refusal above returns without
        // calling it.
        if (m_saveFailureReporter)
            m_saveFailureReporter(message);
        return Status::failure(message);
    }
    return {};
}

Result<XmlElement *> ConfigStore::findOrCreateNode(const QString &path)
{
    // A leading slash yields an empty first piece, which is dropped: "/config/Print" and
    // "config/Print" both become config, Print.
    QStringList pieces = SplitString(path, QLatin1Char('/'));
    if (!pieces.isEmpty() && (pieces.first().isEmpty() || pieces.first() == QLatin1String("/")))
        pieces.removeFirst();
    if (pieces.isEmpty())
        return Result<XmlElement *>::failure(QStringLiteral("空的节点路径"));
    // All names are checked before anything is created, so one bad piece leaves the tree
    // unchanged.
    for (const QString &p : pieces) {
        if (!isXmlName(p))
            return Result<XmlElement *>::failure(QStringLiteral("无效的节点名称: ") + p);
    }
    XmlElement *root = m_document.root();
    // Only one root may exist: a path under another root fails instead of adding a second, and
    // with no root yet the first piece becomes it.
    if (root && root->name() != pieces.first())
        return Result<XmlElement *>::failure(
            QStringLiteral("已经有一个根元素%1了，不能再加一个不同的根%2").arg(root->name(), pieces.first()));
    XmlElement *current = root ? root : m_document.createRoot(pieces.first());
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        // An existing child of that name is reused, so repeated writes to one path do not add
        // duplicate elements.
        XmlElement *next = current->child(pieces.at(i));
        current = next ? next : current->appendChild(pieces.at(i));
    }
    return current;
}

QString ConfigStore::readNodeText(const QString &path, const QString &fallback)
{
    // Unlike readString, a read of a missing node returns the fallback without creating anything.
    XmlElement *el = m_document.select(path);
    return el ? el->text() : fallback;
}

Status ConfigStore::writeNodeText(const QString &path, const QString &value)
{
    XmlElement *el = m_document.select(path);
    if (!el) {
        auto created = findOrCreateNode(path);
        if (!created)
            return Status::failure(created.error());
        el = created.value();
    }
    el->setText(value);
    return {};
}

QString ConfigStore::readString(const QString &section, const QString &key, const QString &fallback)
{
    // A read of a missing section creates it in memory, as every reader relies on.
    auto el = findOrCreateNode(section);
    if (!el) {
        // A wrong root refuses every read alike: one record is enough.
        if (!m_rootErrorLogged)
            appLog(QStringLiteral("config"), el.error());
        // Set on every failure so that later failing reads stay silent.
        m_rootErrorLogged = true;
        return fallback;
    }
    // A key present with empty text returns that empty text, not the fallback.
    if (!el.value()->hasAttribute(key))
        return fallback;
    return el.value()->attribute(key);
}

std::optional<int> ConfigStore::parseInteger(const QString &text)
{
    bool ok = false;
    // Surrounding spaces are refused even though toInt would accept them: "42" gives 42, while "
    // 42", "4e2" and values past 32 bits fail.
    const int v = text.trimmed().toInt(&ok, 10);
    if (!ok || text.trimmed() != text)
        return std::nullopt;
    return v;
}

bool ConfigStore::parseBool(const QString &text, bool fallback)
{
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    // After the word forms, any decimal integer counts: "0" is false, "2" and "-1" are true, and
    // "yes" gives the fallback.
    const qlonglong n = text.toLongLong(&ok, 10);
    if (ok)
        return n != 0;
    return fallback;
}

Result<int> ConfigStore::readInteger(const QString &section, const QString &key, int fallback)
{
    // The fallback travels as text and parses back to itself, so only stored text can make this
    // fail.
    const QString text = readString(section, key, QString::number(fallback));
    if (auto v = parseInteger(text))
        return *v;
    return Result<int>::failure(QStringLiteral("'%1' 不是有效的整数值").arg(text));
}

int ConfigStore::readIntegerOr(const QString &section, const QString &key, int fallback)
{
    Result<int> r = readInteger(section, key, fallback);
    if (r)
        return r.value();
    appLog(QStringLiteral("config"), section + QLatin1Char(' ') + key + QStringLiteral(" 非整数, 使用默认值"));
    return fallback;
}

bool ConfigStore::readBool(const QString &section, const QString &key, bool fallback)
{
    // A missing key yields "True" or "False" from boolText, which parseBool reads back to the same
    // fallback.
    return parseBool(readString(section, key, boolText(fallback)), fallback);
}

Status ConfigStore::writeString(const QString &section, const QString &key, const QString &value)
{
    // Only the key is checked here; the section is validated in findOrCreateNode, and only when
    // select() finds no element.
    if (!isXmlName(key))
        return Status::failure(QStringLiteral("无效的键名称: ") + key);
    XmlElement *el = m_document.select(section);
    if (!el) {
        auto created = findOrCreateNode(section);
        if (!created) {
            appLog(QStringLiteral("config"), created.error());
            return Status::failure(created.error());
        }
        el = created.value();
    }
    el->setAttribute(key, value);
    return {};
}

Status ConfigStore::writeInteger(const QString &section, const QString &key, int value)
{
    return writeString(section, key, QString::number(value));
}

Status ConfigStore::writeBool(const QString &section, const QString &key, bool value)
{
    return writeString(section, key, boolText(value));
}

Result<QString> ConfigStore::runtimeSection(const QString &name)
{
    // The name must pass isXmlName as a single name, so the result is one level below /config.
    if (!isXmlName(name)) {
        const QString message = QStringLiteral("名称不能用作配置节: ") + name;
        appLog(QStringLiteral("config"), message);
        return Result<QString>::failure(message);
    }
    return QStringLiteral("/config/") + name;
}

int CountFiles(const QString &directory, const QString &prefix, const QString &extension)
{
    QDir dir(directory);
    dir.setNameFilters({prefix + QStringLiteral("*.") + extension});
    // AllEntries also counts directories whose names match the filter, e.g. a folder "cs1.jpg"
    // counts like a file.
    dir.setFilter(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // Name filters match without regard to letter case (no QDir::CaseSensitive),
    // as the stored cases from Windows stations expect.
    return int(dir.entryList().size());
}

QString NewGuidString()
{
    // QUuid prints lower-case hex, so toUpper gives the upper-case form; braces are unchanged.
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}

QString SplitFirst(QString &text, QChar separator)
{
    const qsizetype at = text.indexOf(separator);
    // With no separator the whole text is returned and text is emptied, which is what ends
    // SplitString's loop.
    if (at < 0)
        return std::exchange(text, QString());
    const QString first = text.left(at);
    text.remove(0, at + 1);
    return first;
}

QStringList SplitString(const QString &text, QChar separator)
{
    QStringList list;
    QString rest = text;
    // Inner empty pieces are kept ("a,,b" gives a, "", b); the loop alone loses a trailing one,
    // restored below, and "" gives an empty list.
    while (!rest.isEmpty())
        list.append(SplitFirst(rest, separator));
    if (text.endsWith(separator))
        list.append(QString());
    return list;
}

} // namespace usws
