#include "host/storekit/SimulatedStore.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "host/device/Device.h"
#include "host/foundation/Directories.h"
#include "host/foundation/FileIO.h"
#include "host/foundation/Log.h"

namespace host::storekit {

namespace {

const char* const kStateNames[] = {"purchasing", "purchased", "failed", "restored", "deferred"};

std::string stateName(int state) { return state >= 0 && state <= 4 ? kStateNames[state] : "purchasing"; }

std::optional<int> stateFromName(const std::string& name) {
  for (int i = 0; i <= 4; ++i)
    if (name == kStateNames[i]) return i;
  return std::nullopt;
}

std::string textOf(const nlohmann::json& j, const char* key) {
  return j.is_object() && j.contains(key) && j[key].is_string() ? j[key].get<std::string>() : std::string();
}

}  // namespace

std::optional<PaymentOutcome> PaymentOutcome::parse(const std::string& text) {
  if (text == "purchased") return purchased();
  if (text == "cancelled") return cancelled();
  if (text == "notallowed") return notAllowed();
  if (text == "restored") return PaymentOutcome{Restored, 0};
  if (text == "deferred") return PaymentOutcome{Deferred, 0};
  if (text == "interrupted") return PaymentOutcome{Interrupted, 0};
  if (text.rfind("failed", 0) == 0) {
    const std::string rest = text.size() > 6 ? text.substr(6) : std::string();
    if (rest.empty()) return failed(kErrorUnknown);
    if (rest[0] != ' ' || rest.size() != 2 || rest[1] < '0' || rest[1] > '4') return std::nullopt;
    return failed(rest[1] - '0');
  }
  return std::nullopt;
}

std::string PaymentOutcome::text() const {
  switch (kind) {
    case Purchased: return "purchased";
    case Failed: return "failed " + std::to_string(errorCode);
    case Restored: return "restored";
    case Deferred: return "deferred";
    case Interrupted: return "interrupted";
  }
  return "purchased";
}

SimulatedStore& SimulatedStore::shared() {
  static SimulatedStore store;
  return store;
}

std::string SimulatedStore::defaultStatePath() {
  return joinPath(joinPath(joinPath(homeDirectory(), "Library"), "StoreKit"), "state.json");
}

void SimulatedStore::ensureLoaded() {
  if (loaded_) return;
  loaded_ = true;
  const std::string path = defaultStatePath();
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) {
    if (!loadState(path)) ZLOG_WARN("storekit: state file %s could not be read; no payment service", path.c_str());
  }
}

bool SimulatedStore::isPresent() {
  ensureLoaded();
  return present_;
}

void SimulatedStore::setPresent(bool present) {
  loaded_ = true;
  present_ = present;
}

bool SimulatedStore::loadState(const std::string& path) {
  const auto bytes = readWholeFile(path);
  if (!bytes) return false;
  nlohmann::json j = nlohmann::json::parse(*bytes, nullptr, false);
  if (!j.is_object()) return false;
  std::vector<Product> products;
  std::map<std::string, nlohmann::json> localized;
  if (j.contains("products") && j["products"].is_array())
    for (const auto& p : j["products"]) {
      if (!p.is_object() || textOf(p, "identifier").empty()) continue;
      Product product;
      product.productIdentifier = textOf(p, "identifier");
      product.localizedTitle = textOf(p, "title");
      product.localizedDescription = textOf(p, "description");
      product.price = p.contains("price") && p["price"].is_number() ? p["price"].get<double>() : 0.0;
      if (!textOf(p, "currencySymbol").empty()) product.currencySymbol = textOf(p, "currencySymbol");
      if (!textOf(p, "currencyCode").empty()) product.currencyCode = textOf(p, "currencyCode");
      if (p.contains("localized") && p["localized"].is_object()) localized[product.productIdentifier] = p["localized"];
      products.push_back(product);
    }
  std::vector<std::string> owned;
  if (j.contains("owned") && j["owned"].is_array())
    for (const auto& o : j["owned"])
      if (o.is_string()) owned.push_back(o.get<std::string>());
  std::vector<TransactionRef> transactions;
  // Numbers beyond this in a hand-edited file stop the count here instead of overflowing it.
  constexpr int64_t kLastTransaction = int64_t{1} << 52;
  int64_t highest = 0;
  auto noteId = [&](const std::string& id) {
    // Identifiers the store made are "T<n>": new ones continue after the highest.
    if (id.size() > 1 && id[0] == 'T')
      highest = std::max(highest, std::min<int64_t>(std::strtoll(id.c_str() + 1, nullptr, 10), kLastTransaction));
  };
  if (j.contains("transactions") && j["transactions"].is_array())
    for (const auto& t : j["transactions"]) {
      const auto state = stateFromName(textOf(t, "state"));
      if (!t.is_object() || textOf(t, "id").empty() || textOf(t, "product").empty() || !state) continue;
      auto tr = std::make_shared<PaymentTransaction>();
      tr->transactionIdentifier = textOf(t, "id");
      tr->payment.productIdentifier = textOf(t, "product");
      tr->transactionState = *state;
      tr->errorCode = t.contains("error") && t["error"].is_number_integer() ? t["error"].get<int>() : 0;
      tr->originalTransactionIdentifier = textOf(t, "original");
      noteId(tr->transactionIdentifier);
      transactions.push_back(tr);
    }
  std::vector<FinishedTransaction> finished;
  if (j.contains("finished") && j["finished"].is_array())
    for (const auto& f : j["finished"]) {
      const auto state = stateFromName(textOf(f, "state"));
      if (!f.is_object() || !state) continue;
      finished.push_back({textOf(f, "id"), textOf(f, "product"), *state});
      noteId(textOf(f, "id"));
    }
  std::vector<PaymentOutcome> script;
  if (j.contains("script") && j["script"].is_array())
    for (const auto& s : j["script"])
      if (s.is_string())
        if (auto outcome = PaymentOutcome::parse(s.get<std::string>())) script.push_back(*outcome);

  ++generation_;
  loaded_ = true;
  present_ = true;
  statePath_ = path;
  canMakePayments_ = !j.contains("canMakePayments") || !j["canMakePayments"].is_boolean() ||
                     j["canMakePayments"].get<bool>();
  productsDelay_ = 0.2;
  if (j.contains("productsDelay")) {
    if (j["productsDelay"].is_number() && j["productsDelay"].get<double>() >= 0)
      productsDelay_ = j["productsDelay"].get<double>();
    else if (j["productsDelay"] == "never")
      productsDelay_.reset();
  }
  products_ = std::move(products);
  localized_ = std::move(localized);
  owned_ = std::move(owned);
  transactions_ = std::move(transactions);
  finished_ = std::move(finished);
  script_ = std::move(script);
  restoreError_.reset();
  if (j.contains("restoreError") && j["restoreError"].is_number_integer()) restoreError_ = j["restoreError"].get<int>();
  interrupting_.clear();
  int64_t next = j.contains("nextTransaction") && j["nextTransaction"].is_number_integer()
                     ? std::min<int64_t>(j["nextTransaction"].get<int64_t>(), kLastTransaction)
                     : 1;
  nextTransaction_ = std::max(next, highest + 1);
  return true;
}

nlohmann::json SimulatedStore::stateJson() const {
  nlohmann::json j = nlohmann::json::object();
  j["canMakePayments"] = canMakePayments_;
  j["productsDelay"] = productsDelay_ ? nlohmann::json(*productsDelay_) : nlohmann::json("never");
  j["products"] = nlohmann::json::array();
  for (const auto& p : products_) {
    j["products"].push_back({{"identifier", p.productIdentifier},
                             {"title", p.localizedTitle},
                             {"description", p.localizedDescription},
                             {"price", p.price},
                             {"currencySymbol", p.currencySymbol},
                             {"currencyCode", p.currencyCode}});
    auto texts = localized_.find(p.productIdentifier);
    if (texts != localized_.end()) j["products"].back()["localized"] = texts->second;
  }
  j["owned"] = owned_;
  j["transactions"] = nlohmann::json::array();
  for (const auto& t : transactions_) {
    nlohmann::json tj = {{"id", t->transactionIdentifier},
                         {"product", t->payment.productIdentifier},
                         {"state", stateName(t->transactionState)}};
    if (t->transactionState == kTransactionFailed) tj["error"] = t->errorCode;
    if (!t->originalTransactionIdentifier.empty()) tj["original"] = t->originalTransactionIdentifier;
    j["transactions"].push_back(tj);
  }
  j["finished"] = nlohmann::json::array();
  for (const auto& f : finished_)
    j["finished"].push_back({{"id", f.transactionIdentifier}, {"product", f.productIdentifier}, {"state", stateName(f.state)}});
  j["script"] = nlohmann::json::array();
  for (const auto& s : script_) j["script"].push_back(s.text());
  if (restoreError_) j["restoreError"] = *restoreError_;
  j["nextTransaction"] = nextTransaction_;
  return j;
}

bool SimulatedStore::saveState() {
  if (statePath_.empty()) return true;
  const std::string parent = std::filesystem::path(statePath_).parent_path().string();
  if (!parent.empty()) createPrivateDirectories(parent);
  if (!writeFileReplacing(statePath_, stateJson().dump(1))) {
    ZLOG_ERROR("storekit: state file %s could not be written", statePath_.c_str());
    return false;
  }
  return true;
}

void SimulatedStore::addProduct(const Product& product) {
  ensureLoaded();
  auto it = std::find_if(products_.begin(), products_.end(),
                         [&](const Product& p) { return p.productIdentifier == product.productIdentifier; });
  if (it != products_.end())
    *it = product;
  else
    products_.push_back(product);
}

std::optional<Product> SimulatedStore::product(const std::string& identifier) const {
  for (auto p : products_) {
    if (p.productIdentifier != identifier) continue;
    auto texts = localized_.find(identifier);
    const std::vector<std::string> languages = preferredLanguages();
    if (texts == localized_.end() || languages.empty()) return p;
    // "fr-CA" and "fr_FR" take the "fr" texts.
    const std::string language = languages.front().substr(0, languages.front().find_first_of("-_"));
    if (!texts->second.contains(language) || !texts->second[language].is_object()) return p;
    const nlohmann::json& in = texts->second[language];
    if (!textOf(in, "title").empty()) p.localizedTitle = textOf(in, "title");
    if (!textOf(in, "description").empty()) p.localizedDescription = textOf(in, "description");
    return p;
  }
  return std::nullopt;
}

void SimulatedStore::setOwned(const std::string& identifier, bool owned) {
  auto it = std::find(owned_.begin(), owned_.end(), identifier);
  if (owned && it == owned_.end()) owned_.push_back(identifier);
  if (!owned && it != owned_.end()) owned_.erase(it);
}

bool SimulatedStore::owns(const std::string& identifier) const {
  return std::find(owned_.begin(), owned_.end(), identifier) != owned_.end();
}

void SimulatedStore::scriptNext(const PaymentOutcome& outcome) {
  ensureLoaded();
  script_.push_back(outcome);
  saveState();
}

void SimulatedStore::post(std::function<void()> fn, double delaySeconds) {
  const uint64_t generation = generation_;
  auto guarded = [this, generation, fn = std::move(fn)] {
    if (generation == generation_) fn();
  };
  if (delaySeconds <= 0)
    RunLoop::main().performOnMain(std::move(guarded));
  else
    RunLoop::main().performAfterDelay(Duration(static_cast<int64_t>(delaySeconds * 1e9)), std::move(guarded));
}

TransactionRef SimulatedStore::newTransaction(const std::string& productIdentifier, int state) {
  auto t = std::make_shared<PaymentTransaction>();
  t->transactionIdentifier = "T" + std::to_string(nextTransaction_++);
  t->payment.productIdentifier = productIdentifier;
  t->transactionState = state;
  return t;
}

void SimulatedStore::queuePayment(const Payment& payment) {
  ensureLoaded();
  PaymentOutcome outcome = PaymentOutcome::purchased();
  if (!script_.empty()) {
    outcome = script_.front();
    script_.erase(script_.begin());
  }
  auto t = newTransaction(payment.productIdentifier, kTransactionPurchasing);
  t->payment = payment;
  transactions_.push_back(t);
  saveState();
  post([t] { PaymentQueue::defaultQueue().notifyUpdated({t}); });
  post([this, t, outcome] { settle(t, outcome); });
}

void SimulatedStore::settle(const TransactionRef& t, const PaymentOutcome& outcome) {
  switch (outcome.kind) {
    case PaymentOutcome::Purchased:
    case PaymentOutcome::Interrupted:
      t->transactionState = kTransactionPurchased;
      setOwned(t->payment.productIdentifier, true);
      if (outcome.kind == PaymentOutcome::Interrupted) interrupting_.push_back(t->transactionIdentifier);
      break;
    case PaymentOutcome::Restored:
      t->transactionState = kTransactionRestored;
      setOwned(t->payment.productIdentifier, true);
      break;
    case PaymentOutcome::Failed:
      t->transactionState = kTransactionFailed;
      t->errorCode = outcome.errorCode;
      t->errorText = "payment failed (" + std::to_string(outcome.errorCode) + ")";
      break;
    case PaymentOutcome::Deferred:
      t->transactionState = kTransactionDeferred;
      break;
  }
  // Charged (or failed) on the store's books before anyone hears of it.
  saveState();
  PaymentQueue::defaultQueue().notifyUpdated({t});
}

bool SimulatedStore::approveDeferred() {
  for (const auto& t : transactions_)
    if (t->transactionState == kTransactionDeferred) {
      settle(t, PaymentOutcome::purchased());
      return true;
    }
  return false;
}

bool SimulatedStore::declineDeferred() {
  for (const auto& t : transactions_)
    if (t->transactionState == kTransactionDeferred) {
      settle(t, PaymentOutcome::notAllowed());
      return true;
    }
  return false;
}

void SimulatedStore::finish(const TransactionRef& transaction) {
  if (!transaction) return;
  auto it = std::find(transactions_.begin(), transactions_.end(), transaction);
  if (it == transactions_.end()) {
    // A copy from an earlier load: match by identifier.
    it = std::find_if(transactions_.begin(), transactions_.end(), [&](const TransactionRef& t) {
      return t->transactionIdentifier == transaction->transactionIdentifier;
    });
    if (it == transactions_.end()) return;
  }
  if ((*it)->transactionState == kTransactionPurchasing || (*it)->transactionState == kTransactionDeferred) {
    ZLOG_WARN("storekit: transaction %s is not complete and cannot be finished",
              (*it)->transactionIdentifier.c_str());
    return;
  }
  auto interrupted =
      std::find(interrupting_.begin(), interrupting_.end(), (*it)->transactionIdentifier);
  if (interrupted != interrupting_.end()) {
    interrupting_.erase(interrupted);
    ZLOG_WARN("storekit: run interrupted before transaction %s was finished", (*it)->transactionIdentifier.c_str());
    if (interruptHandler_)
      interruptHandler_();
    else
      std::_Exit(0);
    return;
  }
  finished_.push_back({(*it)->transactionIdentifier, (*it)->payment.productIdentifier, (*it)->transactionState});
  transactions_.erase(it);
  saveState();
}

void SimulatedStore::restore() {
  ensureLoaded();
  post([this] {
    auto& queue = PaymentQueue::defaultQueue();
    if (restoreError_) {
      const int code = *restoreError_;
      restoreError_.reset();
      saveState();
      queue.notifyRestoreFailed(code);
      return;
    }
    std::vector<TransactionRef> restored;
    for (const auto& identifier : owned_) {
      auto t = newTransaction(identifier, kTransactionRestored);
      for (const auto& f : finished_)
        if (f.productIdentifier == identifier && f.state == kTransactionPurchased)
          t->originalTransactionIdentifier = f.transactionIdentifier;
      transactions_.push_back(t);
      restored.push_back(t);
    }
    saveState();
    if (!restored.empty()) queue.notifyUpdated(restored);
    queue.notifyRestoreFinished();
  });
}

ProductsResponse SimulatedStore::answerProducts(const std::set<std::string>& identifiers) const {
  ProductsResponse response;
  for (const auto& id : identifiers) {
    if (auto p = product(id))
      response.products.push_back(*p);
    else
      response.invalidProductIdentifiers.push_back(id);
  }
  return response;
}

void SimulatedStore::resetForTesting() {
  const uint64_t generation = generation_ + 1;
  *this = SimulatedStore();
  generation_ = generation;
}

}  // namespace host::storekit
