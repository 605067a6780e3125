#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class QThread;

namespace usws {

class FileJobRunner;

// What a step of a file job sees on the worker thread: whether the user
// cancelled, and a way to report progress. Both are safe to call from the
// worker; progress is posted to the owner and never waited for.
class FileJobControl
{
public:
    bool cancelled() const;
    void progress(int value, int maximum, const QString &text = {});

private:
    friend class FileJobRunner;
    FileJobControl(FileJobRunner *runner, quint64 job)
        : m_runner(runner)
        , m_job(job)
    {}

    FileJobRunner *m_runner;
    quint64 m_job;
};

// Runs a long file job (copies from or to a share that can stall for tens
// of seconds on one file) on a thread of its own, so that the window that
// started it keeps painting and answering. A job is a number of steps; each
// is prepared on the owner's thread, where it may read the database or lay
// out a report, and its file work then runs on the worker with no database
// and no widgets. Progress and the end come back as queued signals.
//
// One job at a time: a start while one runs is refused. A cancel stops
// before the next step and wherever the step asks `cancelled()` (between
// files). The destructor cancels and waits, so no step outlives its owner.
class FileJobRunner final : public QObject
{
    Q_OBJECT
public:
    // The file work of one step; runs on the worker thread.
    using Work = std::function<void(FileJobControl &control)>;
    // Prepares step `index` on the owner's thread and returns its work
    // (empty: nothing to do in this step).
    using Prepare = std::function<Work(int index)>;

    explicit FileJobRunner(QObject *parent = nullptr);
    ~FileJobRunner() override;

    // False, and nothing started, while a job runs.
    bool start(int steps, Prepare prepare);
    bool start(Work work);
    bool isRunning() const { return m_running; }
    bool isCancelled() const { return m_cancel.load(); }

    // Asks the job to stop; finished(true) follows once the step in progress
    // has ended.
    void cancel();
    // For an owner that is going away: cancels, waits for the step in
    // progress, and ends the job without finished().
    void cancelAndWait();

Q_SIGNALS:
    void progress(int value, int maximum, const QString &text);
    void finished(bool cancelled);

private:
    friend class FileJobControl;
    void runNextStep();
    void stepEnded(quint64 job);
    void finish();
    void joinWorker();

    Prepare m_prepare;
    int m_steps = 0;
    int m_next = 0;
    bool m_running = false;
    quint64 m_job = 0;
    std::atomic<bool> m_cancel{false};
    std::unique_ptr<QThread> m_worker;
};

} // namespace usws
