// Pairwick's window: the record of its widgets and state, the scan worker, and the handlers behind
// every control. Everything here runs on the GUI thread except Worker::run. (The file's name is the
// window's first one, from when its tests were written against it.)
#pragma once

#include <QButtonGroup>
#include <QByteArray>
#include <QCheckBox>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMetaType>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "action_thread.h"
#include "photo_tool_v16.h"
#include "texts.h"

Q_DECLARE_METATYPE(pairwick::ScanResult)

namespace pairwick::gui {

class FindingsWindow;

// Runs one scan on a thread of its own. The engine sees it as its ScanWorker: the engine's progress
// calls land on the `progress_update` signal itself, which queued connections carry to the window.
class Worker : public QThread, public ScanWorker {
    Q_OBJECT

public:
    Worker(Path scan_folder, int threshold, bool find_resized = false, PathList protected_folders = {},
           bool find_similar_videos = false);

    const Path folder;
    const int threshold;
    // Also compare pictures of different resolutions, for resized and squashed copies.
    const bool find_resized;
    // Folders whose files never move.
    const PathList protected_folders;
    // Also find re-encoded videos, by a few decoded frames of each.
    const bool find_similar_videos;

signals:
    // Declared with the engine's exact signature, so it overrides the engine's progress hook: every
    // progress call the engine makes is an emission. Reading phase: (tasks taken, files, -1, -1).
    void progress_update(std::int64_t scanned, std::int64_t total, std::int64_t duplicates,
                         std::int64_t review) override;
    // The scan's outcome, emitted once as the last thing `run` does. It hides QThread::finished, which
    // still tells when the thread itself has ended.
    void finished(const pairwick::ScanResult& result);
    // The engine failed as a whole (for example the skipped-files log could not be written). Emitted
    // instead of `finished`, so the window can leave the scanning state.
    void failed(const QString& message);
    // Trouble the user should hear of although the scan goes on (a fingerprint store that cannot be
    // used, a protected folder that cannot be reached); emitted before `finished`.
    void noticed(const QString& line);

public:
    // The scan's diagnostic lines: standard output.
    void diagnostic(std::string_view line) override;
    // Goes to standard output as a diagnostic line, and to the window through `noticed`.
    void notice(std::string_view line) override;

protected:
    void run() override;
};

// The one window and the front-end state beside it. Widgets are owned by `window`; the record lives as
// long as the program.
struct MainWindow {
    MainWindow() = default;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;
    // Stops a running scan and waits for its thread, so that nothing outlives the window.
    ~MainWindow();

    std::unique_ptr<QWidget> window;
    QVBoxLayout* main_layout = nullptr;

    QLabel* title = nullptr;
    QPushButton* about_btn = nullptr;
    QPushButton* support_btn = nullptr;
    QLabel* select_folder_label = nullptr;
    QLineEdit* folder_input = nullptr;
    QPushButton* browse_btn = nullptr;
    QPushButton* protected_btn = nullptr;
    QLabel* protected_label = nullptr;  // how many folders are protected; hidden while none is
    QFrame* line = nullptr;
    QLabel* cleaning_label = nullptr;
    QButtonGroup* button_group = nullptr;
    QRadioButton* strict_radio = nullptr;
    QRadioButton* balanced_radio = nullptr;
    QRadioButton* similar_radio = nullptr;
    QRadioButton* broad_radio = nullptr;
    QCheckBox* resized_check = nullptr;
    QCheckBox* similar_videos_check = nullptr;
    QPushButton* start_btn = nullptr;
    QPushButton* stop_btn = nullptr;
    QProgressBar* progress_bar = nullptr;
    QLabel* scanning_label = nullptr;
    QLabel* duplicates_label = nullptr;
    QLabel* review_label = nullptr;
    QLabel* result_duplicates = nullptr;
    QLabel* result_review = nullptr;
    QPushButton* clear_btn = nullptr;
    QLabel* status_label = nullptr;
    QLabel* action_result_label = nullptr;
    QPushButton* move_dup_btn = nullptr;
    QPushButton* move_review_btn = nullptr;
    QPushButton* move_all_btn = nullptr;
    QPushButton* secure_delete_btn = nullptr;
    QPushButton* review_findings_btn = nullptr;
    QPushButton* exit_btn = nullptr;

    // What the window is doing and holds; apply_control_states turns the controls on and off from these.
    bool scan_in_progress = false;
    bool scan_stopping = false;       // Stop was pressed and the scan has not yet ended
    bool action_in_progress = false;  // a move, Secure Delete or undo runs on `action`
    bool actions_offered = false;  // the last complete scan's actions can run (not after Clear or Secure Delete)
    bool results_shown = false;    // counts or texts are on display that Clear Results takes away
    // The current scan's worker. Each worker deletes itself once its thread has ended, so the pointer
    // turns null then; `stop_scan` only needs to know whether the thread still runs.
    QPointer<Worker> worker;
    std::optional<ScanResult> scan_result;
    // The user's choice over the last complete scan's groups: what the actions move and what stays.
    std::optional<Findings> findings;
    // The log of this session's last move or Secure Delete, for Undo Last Move; empty when none.
    Path last_action_log;
    // What the engine told of the current or last scan through `Worker::noticed`, shown with its outcome.
    QStringList scan_notices;
    // Folders whose files never move, handed to each scan; remembered in `protected_store` when it names
    // a file, so that an archive protected yesterday is protected today.
    PathList protected_folders;
    QString protected_store;
    // Made on first use; declared after what it shows, so it goes first.
    std::unique_ptr<FindingsWindow> findings_window;

    // Where Browse asks for a folder. Qt's existing-directory chooser unless a test puts another here.
    std::function<QString(QWidget* parent)> choose_folder;
    // Handed each scan's worker before its thread starts, when a test puts something here.
    std::function<void(Worker* worker)> worker_made;
    // The running move, Secure Delete or undo; it deletes itself once its thread has ended.
    QPointer<ActionThread> action;
    // Handed each action's thread before it starts, when a test puts something here.
    std::function<void(ActionThread* action)> action_made;
};

// ---------------------------------------------------------------------------------------------
// Start-up

// Full path of a data file that travels with the program: the program's own data folder when it has
// one ("share/pairwick" beside its "bin"), otherwise the working directory. Existence is not tested.
QString resource_path(const QString& relative_path);

// The program's icon: the icon theme's, by the desktop entry's id, or the data folder's icon file.
QIcon program_icon();

// Gives the process its taskbar identity on Windows; does nothing elsewhere and never fails.
void set_taskbar_identity();

// The id of the installed desktop entry (and of the icon and metainfo), so docks match the window to it.
inline constexpr const char* DESKTOP_ID = "io.github.pairwick.Pairwick";

// What the command line asks of the window program: open the window (with `folder` in the field when
// one is given), or print `text` (help, version, or a usage error) and exit.
struct StartRequest {
    enum class Action { open, help, version, usage_error };
    Action action = Action::open;
    QString folder;
    QString text;
};

// Parses the arguments, the program's name first. Needs no application object, so --help and
// --version answer where no display is.
StartRequest parse_start_arguments(const QStringList& arguments);

// The application's name, version and desktop entry, for the window manager, docks and task switchers.
void set_application_identity();

// The program: its command line, taskbar identity, application object, icon, style, the window, the
// event loop. Returns the loop's exit code, or 0 / 2 after answering --help, --version or a bad option.
int run_application(int argc, char** argv);

// Makes the program's windows report the role of a window to screen readers. Once per process.
void give_windows_their_role();

// Builds the window with every control in its first state and every handler connected; not yet shown.
// The protected folders are read from, and each change of them kept in, `protected_store` (nothing is
// kept when it is empty).
std::unique_ptr<MainWindow> build_main_window(const QString& protected_store = {});

// Where the window program keeps the protected folders between runs: "protected-folders.conf" in the
// user's configuration folder for Pairwick ($XDG_CONFIG_HOME/pairwick).
QString default_protected_store();

// Gives `button` the key `keys` ("Alt+S"), said in its tooltip; a screen reader reads it from the
// button itself.
void give_shortcut(QPushButton* button, const QString& keys);

// The window style sheet and the sheets of single widgets.
QString window_style_sheet();
QString mini_style_sheet();
QString secure_delete_style_sheet();
inline constexpr const char* COUNTS_STYLE = "color: @text; font-weight: 600;";
inline constexpr const char* STATUS_STYLE =
    "QLabel { color: @accent; font-weight: bold; } QLabel[failure=\"true\"] { color: @failure; }";

// Shows `text` in status_label, in the error colour when it reports a failure (the "failure" property
// the label's sheet reads).
void show_status(MainWindow& ui, const QString& text, bool failure = false);

// Where a confirmation or an error box opens: over the findings window while the user works in it,
// over the main window otherwise.
QWidget* dialog_parent(MainWindow& ui);

// ---------------------------------------------------------------------------------------------
// Scan controller

// A count as the window shows it, with the thousands grouped.
QString display_count(std::int64_t count);

// Threshold of the checked level radio: 0, 2, 5 or 10; 2 for any other id.
int get_selected_level(const MainWindow& ui);
void browse_folder(MainWindow& ui);
void start_scan(MainWindow& ui);
void update_live_counts(MainWindow& ui, std::int64_t scanned, std::int64_t total, std::int64_t duplicates,
                        std::int64_t review);
void stop_scan(MainWindow& ui);
void scan_finished(MainWindow& ui, const ScanResult& result);
void scan_failed(MainWindow& ui, const QString& message);
void clear_results(MainWindow& ui);

// Opens the list of protected folders (window-modal, returning at once), where folders are added through
// `choose_folder` and removed; each change applies to the next scan.
void edit_protected_folders(MainWindow& ui);
// Reads the protected folders kept in `protected_store` into the list.
void load_protected_folders(MainWindow& ui);
// Adds `folder` to the protected folders when it is a folder not yet in the list; the reason otherwise.
std::optional<QString> add_protected_folder(MainWindow& ui, const QString& folder);

// What every control allows, as it follows from what the window is doing and holds.
struct ControlStates {
    bool start = true;
    bool stop = false;
    bool clear = false;
    bool actions = false;          // the scan's actions are offered and nothing runs
    bool move_duplicates = false;  // ...and a duplicate is chosen to move (Move Duplicates)
    bool move_review = false;      // ...and a review candidate is (Move Review); either: Move All, Secure Delete
    bool review_findings = false;
    bool choosing = false;  // the findings window's choices
    bool undo = false;      // Undo Last Move
    bool bar = false;       // the progress bar shows
};
ControlStates control_states(const MainWindow& ui);
// Sets every control of both windows from control_states: the one place they turn on and off.
void apply_control_states(MainWindow& ui);

// Offers the scan's actions (Move Duplicates, Move Review, Move All, Secure Delete) or withdraws them.
void set_action_buttons_enabled(MainWindow& ui, bool enabled);

// Bar value for `scanned` of `total` (total > 0): divided first, then scaled, then truncated.
int progress_percent(std::int64_t scanned, std::int64_t total);

// "Found: 3 Images, 2 Videos (4 files skipped)" and the skipped-files log line.
QString breakdown_text(const ScanResult& result);

// Asks a running scan, and a running action, to stop and waits until their threads have ended.
void stop_and_wait(MainWindow& ui);

// ---------------------------------------------------------------------------------------------
// Result actions

// Each runs on an action thread after its confirmation; the window stays live, with the bar and Stop.
void move_duplicates(MainWindow& ui);
void move_review(MainWindow& ui);
void move_all(MainWindow& ui);
// Secure Delete: the findings to the system trash (the name is the button's first handler's).
void secure_delete_logic(MainWindow& ui);
// Puts back what the last move or Secure Delete of this session moved, and says how it went.
void undo_last_move(MainWindow& ui);

// Runs `work` on an action thread: `doing` ("Moving files") and the count of files done show in the
// status line of both windows, the bars follow, Stop asks
// the action to stop, and `finish` runs on the GUI thread once it has ended.
void start_action(MainWindow& ui, const QString& doing, ActionThread::Work work, std::function<void()> finish);
// Asks the running action to stop before its next file.
void stop_action(MainWindow& ui);

// Opens the findings window (made on first use) and brings it to the front.
void open_findings(MainWindow& ui);

// Follows what an action moved, or an undo put back: the findings (and the findings window's rows, when
// it shows them) say where the files went and leave them out of the choice, and the counts follow.
void follow_moves(MainWindow& ui, const std::vector<MovedFile>& moved);
void follow_put_back(MainWindow& ui, const PathList& put_back);

// The "Confirm" box with `question` centred above Yes and No, and `detail` (when given) below it; true
// unless the answer was No (Escape and closing the box answer No).
bool confirm_action(QWidget* parent, const QString& question, const QString& detail = {});

// ---------------------------------------------------------------------------------------------
// About and Support

void show_about(MainWindow& ui);
void show_support(MainWindow& ui);
inline constexpr const char* SUPPORT_ADDRESS = "support@pairwick.example";

// ---------------------------------------------------------------------------------------------
// Paths cross between Qt and the engine only here, so names that are not UTF-8 keep their bytes.

inline Path to_engine_path(const QString& text) {
    return QFile::encodeName(text).toStdString();
}

inline QString to_display_path(const Path& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

// Engine messages carry paths too, so they are decoded the same way.
inline QString to_display_text(const char* message) {
    return QFile::decodeName(message);
}

}  // namespace pairwick::gui
