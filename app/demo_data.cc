/*
 * Prepares a demo installation in order: the company file if none exists, the driver settings, the
 * owner string naming the embedded database, then any missing tables. The driver settings come
 * before make_tables, which opens the first SQL table. Each failure returns its error number with
 * a reason in *why.
 */
#include "app/demo_data.h"

#include <filesystem>

#include "app/company.h"
#include "app/embedded_db.h"
#include "app/working_dir.h"
#include "bransk/globals.h"
#include "bransk/special_folder.h"
#include "runtime/core/error.h"
#include "runtime/core/values.h"

namespace zok {

// Entry 14 has empty text, and no entry 8 is given.
std::vector<std::pair<int, std::string>> demo_company() {
  return {{1, "Veterinarska higijena Demo"}, {2, "Industrijska 12"}, {3, "Novi Sad"},
          {4, "21000"},           {5, "160-0000000012345-67"}, {6, "021/555-123"},
          {7, "100200300"},       {9, "135792468"},  {10, "08765432"},
          {11, "12345"},          {12, "3821"},      {13, "BD 12345/2010"},
          {14, ""},               {15, "Linux"}};
}

int prepare_demo(std::string* why) {
  std::error_code ec;
  // If the existence check itself fails, exists returns false, so the company file is written.
  if (!std::filesystem::exists(kCompanyFile, ec)) {
    if (int rc = write_company(demo_company()); rc != 0) {
      *why = "the company file " + std::string(kCompanyFile) + " could not be written: " +
             Vel$FILEERRORMSG();
      return rc;
    }
  }
  const std::string cwd = std::filesystem::current_path(ec).string();
  const WorkingDir d = parse_working_dir(cwd);
  // The database path is the working directory joined with the name database_name gives for the
  // parsed folder and year.
  const std::string database = embedded_database(cwd, database_name(d.folder, d.year));
  bransk::SPECIALFOLDER folders;
  // The settings folder is made under the user's Documents, and GETDIR gives the path passed to
  // the driver.
  folders.CREATEDIRIN(bransk::SPECIALFOLDER::kDocuments, "Ormidal\\ZOK");
  if (int rc = use_embedded_driver(folders.GETDIR()); rc != 0) {
    *why = "the driver settings could not be written in " + folders.GETDIR();
    return rc;
  }
  // The database path goes between the first and second commas of the owner string; 78 is returned
  // when set_owner refuses it.
  if (!bransk::set_owner("," + database + ",,")) {
    *why = "the path of the database " + database + " is too long";
    return 78;
  }
  if (int rc = make_tables(); rc != 0) {
    *why = "the database " + database + " could not be made: " + Vel$FILEERRORMSG();
    return rc;
  }
  return 0;
}

}  // namespace zok
