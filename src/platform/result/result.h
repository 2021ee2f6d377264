#pragma once

// A value or an error, for I/O, SQL, parsing and migration. Callers must look
// at it: the class is [[nodiscard]], and reading the wrong side is a
// programmer error caught by an assertion.
//
// The two sides share a plain union rather than a std::variant: Result is
// instantiated for a few hundred pairs of types, and each variant brings
// dozens of visitation functions that every unit compiles again.

#include <cassert>
#include <new>
#include <type_traits>
#include <utility>

namespace tellwick {

template <class E>
struct Failure {
  E error;
};

template <class E>
Failure<std::decay_t<E>> fail(E&& error) {
  return Failure<std::decay_t<E>>{std::forward<E>(error)};
}

namespace detail {

template <class T, class E>
class ResultStorage {
 public:
  struct ValueTag {};
  struct ErrorTag {};

  ResultStorage(ValueTag, T&& value) : ok_(true) { ::new (&value_) T(std::move(value)); }
  template <class F>
  ResultStorage(ErrorTag, F&& error) : ok_(false) {
    ::new (&error_) E(std::forward<F>(error));
  }
  ResultStorage(const ResultStorage& other) : ok_(other.ok_) {
    if (ok_) {
      ::new (&value_) T(other.value_);
    } else {
      ::new (&error_) E(other.error_);
    }
  }
  ResultStorage(ResultStorage&& other) noexcept(std::is_nothrow_move_constructible_v<T> &&
                                                std::is_nothrow_move_constructible_v<E>)
      : ok_(other.ok_) {
    if (ok_) {
      ::new (&value_) T(std::move(other.value_));
    } else {
      ::new (&error_) E(std::move(other.error_));
    }
  }
  ResultStorage& operator=(const ResultStorage& other) {
    if (this != &other) {
      ResultStorage copy(other);
      *this = std::move(copy);
    }
    return *this;
  }
  ResultStorage& operator=(ResultStorage&& other) noexcept(
      std::is_nothrow_move_constructible_v<T> && std::is_nothrow_move_constructible_v<E>) {
    if (this != &other) {
      destroy();
      ok_ = other.ok_;
      if (ok_) {
        ::new (&value_) T(std::move(other.value_));
      } else {
        ::new (&error_) E(std::move(other.error_));
      }
    }
    return *this;
  }
  ~ResultStorage() { destroy(); }

  bool ok() const { return ok_; }
  T& value() { return value_; }
  const T& value() const { return value_; }
  const E& error() const { return error_; }

 private:
  void destroy() {
    if (ok_) {
      value_.~T();
    } else {
      error_.~E();
    }
  }

  union {
    T value_;
    E error_;
  };
  bool ok_;
};

// Deletes Result's copies when a side cannot be copied, so traits (and
// containers that ask them) see the truth without instantiating the copy.
template <bool copyable>
struct ResultCopyGate {};
template <>
struct ResultCopyGate<false> {
  ResultCopyGate() = default;
  ResultCopyGate(const ResultCopyGate&) = delete;
  ResultCopyGate(ResultCopyGate&&) = default;
  ResultCopyGate& operator=(const ResultCopyGate&) = delete;
  ResultCopyGate& operator=(ResultCopyGate&&) = default;
};

}  // namespace detail

template <class T, class E>
class [[nodiscard]] Result
    : private detail::ResultCopyGate<std::is_copy_constructible_v<T> && std::is_copy_constructible_v<E>> {
  using Storage = detail::ResultStorage<T, E>;

 public:
  Result(T value) : data_(typename Storage::ValueTag{}, std::move(value)) {}
  template <class F, class = std::enable_if_t<std::is_convertible_v<F, E>>>
  Result(Failure<F> failure) : data_(typename Storage::ErrorTag{}, std::move(failure.error)) {}

  bool ok() const { return data_.ok(); }
  explicit operator bool() const { return ok(); }

  T& value() & {
    assert(ok());
    return data_.value();
  }
  const T& value() const& {
    assert(ok());
    return data_.value();
  }
  T&& value() && {
    assert(ok());
    return std::move(data_.value());
  }
  T valueOr(T fallback) const { return ok() ? data_.value() : std::move(fallback); }

  const E& error() const {
    assert(!ok());
    return data_.error();
  }

  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

 private:
  Storage data_;
};

template <class E>
class [[nodiscard]] Result<void, E> {
 public:
  Result() = default;
  template <class F, class = std::enable_if_t<std::is_convertible_v<F, E>>>
  Result(Failure<F> failure) : error_(std::move(failure.error)), failed_(true) {}

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }

  const E& error() const {
    assert(failed_);
    return error_;
  }

 private:
  E error_{};
  bool failed_ = false;
};

}  // namespace tellwick
