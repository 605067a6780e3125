/*
 * Queries Linux video devices through the V4L2 ioctls: it finds capture nodes, lists inputs,
 * standards and format/size/rate combinations, and switches input or standard. Each function opens
 * the node again through the Fd guard, which closes it when the guard leaves scope. Every ioctl
 * goes through xioctl, which retries calls that a signal interrupted. The enumeration loops raise
 * an index until the driver rejects it, so a rejection ends the list and is never reported as an
 * error. No descriptor is kept between calls.
 */
#include "V4l2Device.h"

#include <QDir>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace usws {

namespace {

// Owns one descriptor, opened read-write, non-blocking and close-on-exec; a failed open leaves -1,
// which ok() reports and the destructor skips.
class Fd
{
public:
    explicit Fd(const QString &path)
        : m_fd(::open(path.toLocal8Bit().constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC))
    {}
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int get() const { return m_fd; }
    bool ok() const { return m_fd >= 0; }

private:
    int m_fd;
};

// Repeats the call while it fails with EINTR, so a signal does not end an enumeration early; any
// other failure returns -1 with errno left as ioctl set it.
int xioctl(int fd, unsigned long request, void *arg)
{
    int r;
    do {
        r = ::ioctl(fd, request, arg);
    } while (r == -1 && errno == EINTR);
    return r;
}

} // namespace

// The fourcc is stored low byte first, so the bytes are unpacked from bit 0 upward, and the fifth
// byte ends the string. For example 640x480 at 30/1 gives "<fourcc> 640x480 30/1"; a size without
// a listed rate shows "0/1".
QString V4l2FrameSize::text() const
{
    const char fourcc[5] = {char(pixelFormat & 0xFF), char((pixelFormat >> 8) & 0xFF), char((pixelFormat >> 16) & 0xFF),
                            char((pixelFormat >> 24) & 0xFF), 0};
    return QStringLiteral("%1 %2x%3 %4/%5")
        .arg(QString::fromLatin1(fourcc))
        .arg(width)
        .arg(height)
        .arg(fpsNumerator)
        .arg(fpsDenominator);
}

QList<V4l2DeviceInfo> V4l2Device::captureDevices()
{
    QList<QPair<int, QString>> nodes;
    // Only names that are "video" followed by digits match, and the captured number is the sort
    // key.
    static const QRegularExpression name(QStringLiteral("^video(\\d+)$"));
    // Device nodes are not regular files, so QDir::System is needed to list them.
    for (const QString &entry : QDir(QStringLiteral("/dev")).entryList(QDir::System | QDir::Files)) {
        const QRegularExpressionMatch m = name.match(entry);
        if (m.hasMatch())
            nodes.append({m.captured(1).toInt(), QStringLiteral("/dev/") + entry});
    }
    // Pairs sort by node number first, so video2 comes before video10, which a sort by name would
    // reverse.
    std::sort(nodes.begin(), nodes.end());
    QList<V4l2DeviceInfo> out;
    for (const auto &node : nodes) {
        Fd fd(node.second);
        // Nodes that cannot be opened, or that do not answer VIDIOC_QUERYCAP, are skipped without
        // a message.
        if (!fd.ok())
            continue;
        v4l2_capability cap{};
        if (xioctl(fd.get(), VIDIOC_QUERYCAP, &cap) != 0)
            continue;
        // When V4L2_CAP_DEVICE_CAPS is set, device_caps describes this node alone, while
        // capabilities covers the whole device; checking the node's own bits is what leaves out
        // metadata nodes.
        const quint32 caps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
        if (!(caps & V4L2_CAP_VIDEO_CAPTURE))
            continue;
        out.append({node.second, QString::fromUtf8(reinterpret_cast<const char *>(cap.card))});
    }
    return out;
}

QStringList V4l2Device::inputs(const QString &path)
{
    QStringList out;
    Fd fd(path);
    if (!fd.ok())
        return out;
    // Each input's position in the list equals the index that selectInput takes.
    for (quint32 i = 0;; ++i) {
        v4l2_input input{};
        input.index = i;
        if (xioctl(fd.get(), VIDIOC_ENUMINPUT, &input) != 0)
            break;
        out.append(QString::fromUtf8(reinterpret_cast<const char *>(input.name)));
    }
    return out;
}

QStringList V4l2Device::standards(const QString &path)
{
    QStringList out;
    Fd fd(path);
    if (!fd.ok())
        return out;
    // Positions match the index that selectStandard takes.
    for (quint32 i = 0;; ++i) {
        v4l2_standard standard{};
        standard.index = i;
        if (xioctl(fd.get(), VIDIOC_ENUMSTD, &standard) != 0)
            break;
        out.append(QString::fromUtf8(reinterpret_cast<const char *>(standard.name)));
    }
    return out;
}

QList<V4l2FrameSize> V4l2Device::frameSizes(const QString &path)
{
    QList<V4l2FrameSize> out;
    Fd fd(path);
    if (!fd.ok())
        return out;
    // Three nested enumerations: the capture formats, the discrete sizes of each format, then the
    // discrete intervals of each size.
    for (quint32 f = 0;; ++f) {
        v4l2_fmtdesc format{};
        format.index = f;
        format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (xioctl(fd.get(), VIDIOC_ENUM_FMT, &format) != 0)
            break;
        for (quint32 s = 0;; ++s) {
            v4l2_frmsizeenum size{};
            size.index = s;
            size.pixel_format = format.pixelformat;
            // A stepwise or continuous size list ends the loop at once, so such formats add no
            // entries.
            if (xioctl(fd.get(), VIDIOC_ENUM_FRAMESIZES, &size) != 0 || size.type != V4L2_FRMSIZE_TYPE_DISCRETE)
                break;
            bool anyRate = false;
            for (quint32 r = 0;; ++r) {
                v4l2_frmivalenum interval{};
                interval.index = r;
                interval.pixel_format = format.pixelformat;
                interval.width = size.discrete.width;
                interval.height = size.discrete.height;
                if (xioctl(fd.get(), VIDIOC_ENUM_FRAMEINTERVALS, &interval) != 0 ||
                    interval.type != V4L2_FRMIVAL_TYPE_DISCRETE)
                    break;
                anyRate = true;
                // An interval of n/d seconds is a rate of d/n frames a second.
                out.append({format.pixelformat, int(size.discrete.width), int(size.discrete.height),
                            int(interval.discrete.denominator), int(qMax(1u, interval.discrete.numerator))});
            }
            // A size with no discrete interval still gets one entry, with rate 0/1, so that it can
            // still be chosen.
            if (!anyRate)
                out.append({format.pixelformat, int(size.discrete.width), int(size.discrete.height), 0, 1});
        }
    }
    return out;
}

Status V4l2Device::selectInput(const QString &path, int index)
{
    Fd fd(path);
    if (!fd.ok())
        return Status::failure(
            QStringLiteral("无法打开 %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    int value = index;
    if (xioctl(fd.get(), VIDIOC_S_INPUT, &value) != 0)
        return Status::failure(
            QStringLiteral("无法选择输入 %1: %2").arg(index).arg(QString::fromLocal8Bit(std::strerror(errno))));
    return {};
}

Status V4l2Device::selectStandard(const QString &path, int index)
{
    Fd fd(path);
    if (!fd.ok())
        return Status::failure(
            QStringLiteral("无法打开 %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    v4l2_standard standard{};
    standard.index = quint32(index);
    // The index has to be turned into its v4l2_std_id for VIDIOC_S_STD; an index the driver
    // rejects also returns success, with nothing set.
    if (xioctl(fd.get(), VIDIOC_ENUMSTD, &standard) != 0)
        return {}; // the device offers no analog standards
    v4l2_std_id id = standard.id;
    if (xioctl(fd.get(), VIDIOC_S_STD, &id) != 0)
        return Status::failure(
            QStringLiteral("无法设置视频制式 %1: %2").arg(index).arg(QString::fromLocal8Bit(std::strerror(errno))));
    return {};
}

} // namespace usws
