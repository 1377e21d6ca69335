#pragma once

// How a stream shows text: GBK, UTF-8, or printable ASCII.
enum class text_form { gbk, utf8, ascii };
