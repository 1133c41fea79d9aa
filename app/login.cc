// MSSQLLogin: the server login window. See login.h for the contract; what the program
// relies on beyond it:
//   - The window starts from the server settings file (server, user and both copies
//     counts); the password starts blank and is never written anywhere.
//   - Connect forces both copies counts into 1..5 (out of range: 1), writes the four
//     values to ZOK.INI, sets MSBASE to "<folder>_<year>" and CON to
//     "server,database,user,password".
//   - With no server given the database is the embedded default: an SQLite file named
//     after MSBASE in the working directory (embedded_db.h); its missing tables are
//     made then, so a new year directory starts with an empty database.
//   - Connect refuses (the window stays open, nothing is set) an owner string that
//     would not fit CON's 175 characters, rather than cutting it and reaching another
//     database; and an embedded database whose tables cannot be made. A settings file
//     that cannot be written is told, and the login still goes on.
#include "app/login.h"

#include <filesystem>

#include "app/embedded_db.h"
#include "app/program.h"
#include "app/server_settings.h"
#include "app/working_dir.h"
#include "bransk/globals.h"
#include "bransk/window_manager.h"
#include "runtime/core/error.h"
#include "runtime/core/ini.h"
#include "runtime/core/text.h"
#include "runtime/ui/dialogs.h"

namespace zok {
namespace {

namespace ui = vel::ui;

ui::ControlSpec text_entry(int id, char* global, uint32_t size, ui::Rect at) {
  ui::ControlSpec c{ui::ControlType::Entry, id};
  c.use = {vel::Type::String, global, size, 0};
  c.picture = "@s35";
  c.at = at;
  return c;
}

ui::ControlSpec prompt(int id, const char* text, ui::Rect at) {
  ui::ControlSpec c{ui::ControlType::Prompt, id, text};
  c.at = at;
  return c;
}

ui::ControlSpec button(int id, const char* text, const char* tip, ui::Rect at) {
  ui::ControlSpec c{ui::ControlType::Button, id, text};
  c.tip = tip;
  c.at = at;
  return c;
}

void store(char* global, size_t size, std::string_view text) {
  bransk::set_global(global, size, text.substr(0, size));
}

uint8_t as_byte(int count) { return static_cast<uint8_t>(count < 0 || count > 255 ? 255 : count); }

void warn(const std::string& text) {
  ui::message_box(text, "MSSQLLogin", ui::Icon::Exclamation, ui::button::Ok);
}

class LoginWindow : public bransk::WINDOWMANAGER {
 public:
  LoginWindow() : WINDOWMANAGER("MSSQLLogin", &GlobalErrors, &INIMgr) {}

  bransk::Level INIT() override {
    if (bransk::Level l = WINDOWMANAGER::INIT(); l != bransk::Level::Benign) return l;
    // Built before the settings are read: the tail shows no server yet.
    if (vel::clip({ProgramCaption, sizeof ProgramCaption}).empty()) set_program_caption();
    const ServerSettings s = read_server_settings();
    store(GLO_SERVER, sizeof GLO_SERVER, s.server);
    store(bransk::GLO_NAME, sizeof bransk::GLO_NAME, s.name);
    store(GLO_PASSWORD, sizeof GLO_PASSWORD, "");
    BrojKopijaD = as_byte(s.copies_documents);
    BrojKopOtp = as_byte(s.copies_notes);
    SETOKCONTROL(kLoginConnect);
    SETCANCELCONTROL(kLoginCancel);
    return OPEN(login_window_spec());
  }

  bransk::Level TAKECOMPLETED() override {
    BrojKopijaD = static_cast<uint8_t>(checked_copies(BrojKopijaD));
    BrojKopOtp = static_cast<uint8_t>(checked_copies(BrojKopOtp));
    save_settings();
    if (!connect()) return bransk::Level::Notify;  // told; the window stays open
    SETRESPONSE(bransk::kRequestCompleted);
    window()->post(ui::ev::CloseWindow);
    return bransk::Level::Benign;
  }

 private:
  void save_settings() {
    ServerSettings s;
    s.server = vel::clip({GLO_SERVER, sizeof GLO_SERVER});
    s.name = vel::clip({bransk::GLO_NAME, sizeof bransk::GLO_NAME});
    s.copies_documents = BrojKopijaD;
    s.copies_notes = BrojKopOtp;
    if (int rc = write_server_settings(s); rc != 0)
      warn("The settings could not be saved in " + vel::ini_path(kServerSettingsFile) + " (error " +
           std::to_string(rc) + ").");
  }

  bool connect() {
    const std::string folder(vel::clip({bransk::IMEFOLDERA, sizeof bransk::IMEFOLDERA}));
    const std::string msbase = database_name(folder, bransk::RAD_GOD);
    const std::string_view server = vel::clip({GLO_SERVER, sizeof GLO_SERVER});
    const bool embedded = server.empty();
    std::error_code ec;
    const std::string database =
        embedded ? embedded_database(std::filesystem::current_path(ec).string(), msbase) : msbase;
    const std::string con = owner_string(server, database, {bransk::GLO_NAME, sizeof bransk::GLO_NAME},
                                         {GLO_PASSWORD, sizeof GLO_PASSWORD});
    if (con.size() > sizeof bransk::CON) {
      warn("The connection string is longer than " + std::to_string(sizeof bransk::CON) +
           " characters; shorten the server, user or password, or the directory's path.");
      return false;
    }
    bransk::set_global(bransk::MSBASE, msbase);
    bransk::set_owner(con);
    if (!embedded) return true;
    use_embedded_driver(SpecialFolder.GETDIR());
    if (int rc = make_tables(); rc != 0) {
      warn("The database " + database + " could not be prepared (error " + std::to_string(rc) +
           "): " + Vel$FILEERRORMSG());
      return false;
    }
    return true;
  }
};

}  // namespace

ui::WindowSpec login_window_spec() {
  ui::WindowSpec s;
  s.caption = "SQL Azure";
  s.modal = true;
  s.resizable = false;
  s.maximize_box = false;
  s.at = {0, 0, 260, 124};
  ui::ControlSpec caption{ui::ControlType::String, kLoginCaption};
  caption.use = {vel::Type::String, ProgramCaption, sizeof ProgramCaption, 0};
  caption.picture = "@s100";
  caption.at = {6, 4, 248, 10};
  ui::ControlSpec group{ui::ControlType::Group, kLoginGroup, "Connection information"};
  group.at = {6, 18, 248, 76};
  ui::ControlSpec password = text_entry(kLoginPassword, GLO_PASSWORD, sizeof GLO_PASSWORD, {70, 68, 176, 12});
  password.password = true;
  ui::ControlSpec connect = button(kLoginConnect, "&Connect", "Accept operation", {140, 102, 54, 16});
  connect.is_default = true;
  s.controls = {caption,
                group,
                prompt(kLoginServerPrompt, "SERVER", {14, 34, 54, 10}),
                text_entry(kLoginServer, GLO_SERVER, sizeof GLO_SERVER, {70, 32, 176, 12}),
                prompt(kLoginNamePrompt, "Username", {14, 52, 54, 10}),
                text_entry(kLoginName, bransk::GLO_NAME, sizeof bransk::GLO_NAME, {70, 50, 176, 12}),
                prompt(kLoginPasswordPrompt, "Password", {14, 70, 54, 10}),
                password,
                connect,
                button(kLoginCancel, "Cancel", "Cancel Operation", {200, 102, 54, 16})};
  return s;
}

void MSSQLLogin() { LoginWindow().RUN(); }

}  // namespace zok
