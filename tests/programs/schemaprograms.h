#pragma once
// What the schema tests share: a connection to the fresh test database as the programs' user,
// and the four programs' window registrations.

#include <memory>

#include "f_dorvamain.h"
#include "f_servicemain.h"
#include "f_tavlinmain.h"
#include "f_vimomain.h"
#include "registry/u_windowregistry.h"
#include "testdatabase.h"
#include "u_fbdatabase.h"

inline std::unique_ptr<TFbDatabase> ConnectToSchema() {
  const auto& test = KorvenaTest::TestDatabase();
  auto db = std::make_unique<TFbDatabase>();
  db->setObjectName(QStringLiteral("fdbSchema"));
  db->Connect(test.ConnectString, test.User, test.Password);
  return db;
}

struct TSchemaProgram {
  const char* Program;
  void (*Register)(TWindowRegistry&);
};

inline constexpr TSchemaProgram kSchemaPrograms[] = {
    {"dorva", &TfrmDorvaMain::RegisterWindows},
    {"vimo", &TfrmVimoMain::RegisterWindows},
    {"tavlin", &TfrmTavlinMain::RegisterWindows},
    {"service", &TfrmServiceMain::RegisterWindows}};
