#pragma once

// Every table, column, generator and coded value the system touches, named in
// one place. Column names are matched without regard to letter case; the
// spelling here is the one the code asks for.
namespace Schema {

// Suite database (KAVRZELBOR20.FDB).
namespace Suite {

// One row per open account (table or comanda).
namespace CabMesa {
inline constexpr const char* kTable = "CabMesa";
inline constexpr const char* kMesa = "MESA"; // account number, text(10)
inline constexpr const char* kVendedor = "VENDEDOR"; // waiter code, integer
inline constexpr const char* kHora = "HORA"; // opening time
inline constexpr const char* kValor = "VALOR"; // amount already received
inline constexpr const char* kDelivery = "DELIVERY"; // delivery fee
inline constexpr const char* kStatus = "STATUS"; // 1: conference bill produced
} // namespace CabMesa

// One row per waiter.
namespace Vendedor {
inline constexpr const char* kTable = "vendedor";
inline constexpr const char* kCodigo = "CODIGO"; // waiter code, integer
inline constexpr const char* kNome = "NOME"; // waiter name, text(30)
} // namespace Vendedor

// The items of the open accounts.
namespace Mesa {
inline constexpr const char* kTable = "mesa";
inline constexpr const char* kId = "ID";
inline constexpr const char* kIdMesa = "IDMESA";
inline constexpr const char* kCodigo = "CODIGO";
inline constexpr const char* kValor = "VALOR";
inline constexpr const char* kQuant = "QUANT";
inline constexpr const char* kMesa = "MESA";
inline constexpr const char* kTexto = "TEXTO";
inline constexpr const char* kNomep = "NOMEP";
inline constexpr const char* kVend = "VEND";
inline constexpr int kTextoCut = 36; // complement written at most 36
inline constexpr int kNomepCut = 24; // product name written at most 24
} // namespace Mesa

// The kitchen monitor table; rows are only inserted.
namespace Cozinha2 {
inline constexpr const char* kTable = "cozinha2";
inline constexpr const char* kId = "ID";
inline constexpr const char* kIdMesa = "IDMESA";
inline constexpr const char* kHora = "HORA";
inline constexpr const char* kMesa = "MESA";
inline constexpr const char* kGarcom = "GARCOM";
inline constexpr const char* kCaixa = "CAIXA";
inline constexpr const char* kProduto = "PRODUTO";
inline constexpr const char* kQuant = "QUANT";
inline constexpr const char* kCompl = "COMPL";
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
inline constexpr const char* kImp = "imp";
inline constexpr const char* kCozinha = "COZINHA";
inline constexpr const char* kVend = "vend";
inline constexpr const char* kCodigo = "Codigo";
inline constexpr const char* kNomep = "Nomep";
inline constexpr const char* kTexto = "Texto";
inline constexpr const char* kQuant = "Quant";
inline constexpr const char* kValor = "Valor";
} // namespace Mesa

// Switch tables created at start-up, one column each (CONFIG: four, unused).
inline constexpr const char* kFechar = "FECHAR";
inline constexpr const char* kFecharColumn = "FECHAR";
inline constexpr const char* kConfig = "CONFIG";
inline constexpr const char* kPromocao = "PROMOCAO";
inline constexpr const char* kPromocaoColumn = "PROMOCAO";

// The server's catalogue of table columns, read to learn whether a table exists.
inline constexpr const char* kRelationFields = "RDB$RELATION_FIELDS";

} // namespace Interface

// Coded values.
namespace Codes {
inline constexpr const char* kKitchenPending = "9"; // interface mesa.COZINHA: item waiting for the kitchen
inline constexpr const char* kCloseRequest = "7"; // interface mesa.COZINHA: close-account request
inline constexpr const char* kTransferred = "EXCLUIR"; // interface mesa.mesa: copied, to be deleted
inline constexpr const char* kNoComplement = "** Sem complemento **"; // interface mesa.Texto
inline constexpr int kFirstSlot = 0; // interface mesa.imp "0" to "5"
inline constexpr int kLastSlot = 5;
inline constexpr int kBillProduced = 1; // suite CabMesa.STATUS
inline constexpr const char* kSwitchOn = "S"; // FECHAR / PROMOCAO
inline constexpr const char* kSwitchOff = "N";
} // namespace Codes

} // namespace Schema
