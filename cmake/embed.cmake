# qp_embed_blob(<target> <symbol> <file>): compiles <file> into <target> as
# `extern const std::span<const std::uint8_t> qp::embedded::<symbol>`.
function(qp_embed_blob target symbol file)
  set(out ${CMAKE_BINARY_DIR}/generated/blob_${symbol}.cpp)
  add_custom_command(
    OUTPUT ${out}
    COMMAND qp_embed blob ${symbol} ${file} ${out}
    DEPENDS qp_embed ${file}
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
endfunction()
