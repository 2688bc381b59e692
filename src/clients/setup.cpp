/*
 * Handles the add-a-client form by visiting each message with a Handler. The Handler changes the
 * form and fills a SetupResult with a follow-up task (focus, a file dialog, a blocking identify or
 * a browser open) or with an outcome for the caller. In folder mode, Submit identifies the folder
 * on the blocking pool and answers with Checked, which gives AddClient. In torrent mode, Submit
 * gives Download at once. The busy state blocks Submit while a dialog or a check is pending, and
 * each answer sets it back to Idle.
 */
#include "src/clients/setup.h"

#include "core/error.h"
#include "core/text.h"
#include "platform/folders.h"
#include "platform/log.h"
#include "src/app/jobs.h"
#include "src/app/open.h"
#include "src/i18n.h"

namespace tarnwick {

namespace fs = std::filesystem;

namespace {

constexpr const char* LOG = "tarnwick::setup";

toolkit::Task<SetupMessage> focus(const char* id) { return toolkit::widget::focus(toolkit::widget::Id(id)); }

template <class Picked>
auto wrap_as() {
  // Turns a dialog's PickedPath into the given picked message, so the same pick helpers can feed
  // each of the three fields.
  return [](PickedPath path) -> SetupMessage { return Picked{std::move(path)}; };
}

// A dialog's answer: the busy state ends; a path goes into its field.
void take_picked(SetupForm& form, PickedPath picked, std::string& field) {
  form.busy = SetupBusy::Idle;
  // A failed dialog shows its error, and the field keeps its old text.
  if (!picked) {
    form.error = std::move(picked.error());
    return;
  }
  // An empty path means the dialog was dismissed: the field and any shown error stay as they are.
  if (!*picked) return;
  field = core::path_text(**picked);
  form.error.reset();
}

struct Handler {
  SetupForm& form;
  SetupResult result;

  void operator()(setup_msg::SetMode m) {
    form.torrent_mode = m.torrent;
    form.error.reset();
    result.task = focus(m.torrent ? "setup-torrent" : "setup-path");
  }
  void operator()(setup_msg::FolderEdited m) { edited(form.folder, std::move(m.text)); }
  void operator()(setup_msg::TorrentEdited m) { edited(form.torrent, std::move(m.text)); }
  void operator()(setup_msg::IntoEdited m) { edited(form.into, std::move(m.text)); }
  void edited(std::string& field, std::string text) {
    field = std::move(text);
    form.error.reset();
  }

  void operator()(setup_msg::BrowseFolder) {
    form.busy = SetupBusy::Choosing;
    // Choosing makes may_submit false and Submit a no-op until take_picked sets Idle again.
    result.task = pick_folder_task<SetupMessage>(form.picker, message_text("setup-pick-client"), wrap_as<setup_msg::FolderPicked>());
  }
  void operator()(setup_msg::BrowseInto) {
    form.busy = SetupBusy::Choosing;
    result.task = pick_folder_task<SetupMessage>(form.picker, message_text("setup-pick-into"), wrap_as<setup_msg::IntoPicked>());
  }
  void operator()(setup_msg::BrowseTorrent) {
    form.busy = SetupBusy::Choosing;
    result.task = pick_file_task<SetupMessage>(form.picker, message_text("setup-pick-torrent"),
                                               platform::FileFilter{message_text("setup-torrent-filter"), {"torrent"}},
                                               wrap_as<setup_msg::TorrentPicked>());
  }

  void operator()(setup_msg::FolderPicked m) {
    // This is worked out before take_picked moves the path away; only a real pick starts a check,
    // not a dismissal or a dialog error.
    const bool chosen = m.path && *m.path;
    take_picked(form, std::move(m.path), form.folder);
    // Picking a folder checks it at once.
    if (chosen) (*this)(setup_msg::Submit{});
  }
  void operator()(setup_msg::TorrentPicked m) { take_picked(form, std::move(m.path), form.torrent); }
  void operator()(setup_msg::IntoPicked m) { take_picked(form, std::move(m.path), form.into); }

  void operator()(setup_msg::OpenLink m) {
    TLOG_INFO(LOG, "Opening {}", m.address);
    // Any text the open task yields is shown as the form's error.
    result.task = open_in_browser(m.address).map([](std::string text) -> SetupMessage {
      return setup_msg::ShowError{std::move(text)};
    });
  }

  void operator()(setup_msg::ShowError m) { form.error = std::move(m.text); }

  void operator()(setup_msg::Submit) {
    // Submit is ignored while a dialog or a check runs, so repeated presses can't start a second
    // identify run.
    if (form.busy != SetupBusy::Idle) return;
    if (!form.torrent_mode) {
      // The text is trimmed first, so a field of only white space gives an empty path and is
      // ignored silently, as may_submit already reports.
      const fs::path folder(std::string(core::trim_space(form.folder)));
      if (folder.empty()) return;
      form.busy = SetupBusy::Checking;
      form.error.reset();
      TLOG_INFO(LOG, "Checking {} for a 3.3.5a client", core::path_text(folder));
      // The folder is captured by value because the lambda runs on the blocking pool after this
      // handler has returned.
      result.task = run_blocking<SetupMessage>([folder] { return core::identify_client(folder); },
                                               [](toolkit::Outcome<core::ClientIdentity> client) -> SetupMessage {
                                                 return setup_msg::Checked{std::move(client)};
                                               });
      return;
    }
    if (core::trim_space(form.torrent).empty()) return;
    const std::string_view into = core::trim_space(form.into);
    // A blank source is ignored quietly, but a missing download folder is reported, because
    // may_submit only checks the source field.
    if (into.empty()) {
      form.error = message_text("setup-choose-into");
      return;
    }
    // No check runs in torrent mode: the source is parsed from the untrimmed text, the target
    // folder from the trimmed one.
    result.outcome = setup_outcome::Download{parse_torrent_source(form.torrent), fs::path(std::string(into))};
  }

  void operator()(setup_msg::Checked m) {
    // Checked ends the Checking state whether or not the folder was usable, so the form becomes
    // submittable again.
    form.busy = SetupBusy::Idle;
    if (!m.client) {
      TLOG_WARN(LOG, "Not a usable client: {}", m.client.error());
      form.error = std::move(m.client.error());
      return;
    }
    const auto& v = m.client->version;
    TLOG_INFO(LOG, "Adding the client at {}, version {}.{}.{}.{}", core::path_text(m.client->folder), v.major, v.minor,
              v.patch, v.build);
    result.outcome = setup_outcome::AddClient{std::move(*m.client)};
  }

  void operator()(setup_msg::Cancel) {
    // When the form can't be cancelled, Cancel and Escape do nothing.
    if (form.can_cancel) result.outcome = setup_outcome::Close{};
  }
};

}  // namespace

SetupResult setup_update(SetupForm& form, SetupMessage message) {
  Handler handler{form, {}};
  // The handler is passed as an lvalue, so visit calls this very object, and the result it filled
  // is the one returned.
  std::visit(handler, std::move(message));
  return std::move(handler.result);
}

SetupForm new_setup_form(bool can_cancel) {
  SetupForm form;
  const auto home = platform::home_dir();
  // With no home folder the download-into field starts empty, and Submit in torrent mode then asks
  // for one.
  form.into = home.empty() ? std::string() : core::path_text(home);
  form.can_cancel = can_cancel;
  return form;
}

const char* hd_community_invite() { return TARNWICK_HD_DISCORD_INVITE; }

bool may_submit(const SetupForm& form) {
  if (form.busy != SetupBusy::Idle) return false;
  // Only the current mode's field counts: in torrent mode a filled folder field with a blank
  // torrent field still gives false.
  return !core::trim_space(form.torrent_mode ? form.torrent : form.folder).empty();
}

}  // namespace tarnwick
