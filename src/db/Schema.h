#pragma once

#include "config/PrinterSlots.h"

// Every table, column, generator and coded value the system touches, named in
// one place, for the statement builders and for the code that reads fields.
//
// The server and the field look-ups ignore letter case, so the case of a name
// changes nothing the server or a reader sees; but the statement texts are
// fixed byte for byte, so each name is spelled as the statements write it.
// Where the code that reads a row spells a column otherwise, the reading
// spelling is a second name ending in "Field"; a column only read has one
// name, spelled as it is read.
namespace Schema {

// Suite database (KAVRZELBOR20.FDB).
namespace Suite {

// One row per open account (table or comanda).
namespace CabMesa {
inline constexpr const char* kTable = "CabMesa";
inline constexpr const char* kTableInHeaderSelect = "Cabmesa"; // the account-header select writes it so
inline constexpr const char* kMesa = "mesa"; // account number, text(10)
inline constexpr const char* kStatus = "STATUS"; // Codes::kBillProduced: conference bill produced
// Read only.
inline constexpr const char* kVendedor = "vendedor"; // waiter code, integer
inline constexpr const char* kHora = "Hora"; // opening time
inline constexpr const char* kValor = "Valor"; // amount already received
inline constexpr const char* kDelivery = "Delivery"; // delivery fee
} // namespace CabMesa

// One row per waiter.
namespace Vendedor {
inline constexpr const char* kTable = "vendedor";
inline constexpr const char* kCodigo = "codigo"; // waiter code, integer
inline constexpr const char* kNome = "Nome"; // waiter name, text(30); read only
} // namespace Vendedor

// The items of the open accounts.
namespace Mesa {
inline constexpr const char* kTable = "mesa";
inline constexpr const char* kId = "id";
inline constexpr const char* kIdMesa = "idmesa";
inline constexpr const char* kCodigo = "codigo";
inline constexpr const char* kValor = "valor";
inline constexpr const char* kQuant = "quant";
inline constexpr const char* kMesa = "mesa";
inline constexpr const char* kTexto = "texto";
inline constexpr const char* kNomep = "nomep";
inline constexpr const char* kVend = "vend";
// As the bill reads an account's items.
inline constexpr const char* kCodigoField = "CODIGO";
inline constexpr const char* kNomepField = "Nomep";
inline constexpr const char* kValorField = "Valor";
inline constexpr const char* kQuantField = "Quant";
inline constexpr int kTextoCut = 36; // complement written at most 36
inline constexpr int kNomepCut = 24; // product name written at most 24
} // namespace Mesa

// The kitchen monitor table; rows are only inserted.
namespace Cozinha2 {
inline constexpr const char* kTable = "cozinha2";
inline constexpr const char* kId = "id";
inline constexpr const char* kIdMesa = "idmesa";
inline constexpr const char* kHora = "hora";
inline constexpr const char* kMesa = "mesa";
inline constexpr const char* kGarcom = "garcom";
inline constexpr const char* kCaixa = "caixa";
inline constexpr const char* kProduto = "produto";
inline constexpr const char* kQuant = "quant";
inline constexpr const char* kCompl = "compl";
inline constexpr int kHoraCut = 20; // date-and-time text cut to 20
inline constexpr int kProdutoCut = 28; // product name written at most 28
inline constexpr int kComplCut = 28; // complement written at most 28, cleaned
inline constexpr int kCaixaValue = 0; // always 0
} // namespace Cozinha2

// One-row table, the row source of the generator read.
namespace GeraID {
inline constexpr const char* kTable = "GeraID";
inline constexpr const char* kTeste = "teste"; // alias of the drawn value
} // namespace GeraID

inline constexpr const char* kGeneratorMesa = "MESA";
inline constexpr const char* kGeneratorCozinha2 = "COZINHA2";

} // namespace Suite

// Interface database (KAVRPALMS.FDB).
namespace Interface {

// The tablet queue: ordered items and close-account requests.
namespace Mesa {
inline constexpr const char* kTable = "mesa";
inline constexpr const char* kId = "id";
inline constexpr const char* kMesa = "mesa";
inline constexpr const char* kImp = "imp"; // printer slot, Codes::kFirstSlot to kLastSlot
inline constexpr const char* kCozinha = "COZINHA"; // Codes::kKitchenPending or kCloseRequest
inline constexpr const char* kVend = "vend";
// As a queue row (an ordered item, a close-account request) is read.
inline constexpr const char* kMesaField = "Mesa";
inline constexpr const char* kVendField = "Vend";
// Read only.
inline constexpr const char* kCodigo = "Codigo";
inline constexpr const char* kNomep = "Nomep";
inline constexpr const char* kTexto = "Texto"; // Codes::kNoComplement when the item has none
inline constexpr const char* kQuant = "Quant"; // persons, on a close-account request
inline constexpr const char* kValor = "Valor";
} // namespace Mesa

// Switch tables created at start-up, one column each (CONFIG: four, unused).
inline constexpr const char* kFechar = "FECHAR";
inline constexpr const char* kFecharColumn = "FECHAR";
inline constexpr const char* kConfig = "CONFIG";
inline constexpr const char* kConfigCover = "COVER";
inline constexpr const char* kConfigServ = "SERV";
inline constexpr const char* kConfigVlrCover = "VLRCOVER";
inline constexpr const char* kConfigVlrServ = "VLRSERV";
inline constexpr const char* kPromocao = "PROMOCAO";
inline constexpr const char* kPromocaoColumn = "PROMOCAO";

// The server's catalogue of table columns, read to learn whether a table exists.
namespace RelationFields {
inline constexpr const char* kTable = "rdb$relation_fields";
inline constexpr const char* kTableAsQualifier = "RDB$RELATION_FIELDS"; // the probe qualifies the column so
inline constexpr const char* kRelationName = "rdb$relation_name"; // table name, upper case
} // namespace RelationFields

} // namespace Interface

// Coded values.
namespace Codes {
inline constexpr const char* kKitchenPending = "9"; // interface mesa.COZINHA: item waiting for the kitchen
inline constexpr const char* kCloseRequest = "7"; // interface mesa.COZINHA: close-account request
inline constexpr const char* kTransferred = "EXCLUIR"; // interface mesa.mesa: copied, to be deleted
inline constexpr const char* kNoComplement = "** Sem complemento **"; // interface mesa.Texto
// interface mesa.imp: a printer slot as one digit, "0" to "5" (PrinterSlots.h)
inline constexpr int kFirstSlot = PrinterSlots::kFirstSlot;
inline constexpr int kLastSlot = PrinterSlots::kLastSlot;
inline constexpr int kBillProduced = 1; // suite CabMesa.STATUS
inline constexpr const char* kSwitchOn = "S"; // FECHAR / PROMOCAO
inline constexpr const char* kSwitchOff = "N";
} // namespace Codes

} // namespace Schema
