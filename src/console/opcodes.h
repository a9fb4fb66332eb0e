// The script word code: one 32-bit word per opcode or operand (held in a
// pointer-sized CodeWord in memory, see compiler.h). This list is the
// instruction-set reference; the enum, the opcode names, the operand layouts
// used by the disassembler and the compiled-file checks are all expanded
// from it.
//
// Operand layout letters, one per operand word:
//   i  identifier (interned text; 0 for a null name)
//   n  number (a plain U32: an integer constant or a count)
//   t  jump target (absolute code index)
//   f  flag (0 or 1)
//   F  index into the current float table
//   s  byte offset into the current string table
//   c  character
//   k  call kind (0 function, 1 method, 2 parent)
//   e  namespace (an identifier; the interpreter remembers what a call finds
//      beside the code, see execPlan.h)
//   *  after the last letter: as many more identifiers as the preceding 'n'
//      says (the parameter names of DECLARE_FUNCTION)
#pragma once

#include "platform/types.h"

// X(opcode, operand layout)
#define THAUM_OPCODE_LIST(X)                 \
   X(DECLARE_FUNCTION, "iiiftn*")            \
   X(NEW_OBJECT, "ift")                      \
   X(REGISTER_OBJECT, "f")                   \
   X(CLOSE_OBJECT, "f")                      \
   X(JUMP_FLOAT_ZERO, "t")                   \
   X(JUMP_INT_ZERO, "t")                     \
   X(JUMP_FLOAT_NONZERO, "t")                \
   X(JUMP_INT_NONZERO, "t")                  \
   X(JUMP_ZERO_KEEP, "t")                    \
   X(JUMP_NONZERO_KEEP, "t")                 \
   X(JUMP, "t")                              \
   X(RETURN, "")                             \
   X(FLOAT_EQ, "")                           \
   X(FLOAT_GT, "")                           \
   X(FLOAT_GE, "")                           \
   X(FLOAT_LT, "")                           \
   X(FLOAT_LE, "")                           \
   X(FLOAT_NE, "")                           \
   X(INT_XOR, "")                            \
   X(INT_MOD, "")                            \
   X(INT_AND, "")                            \
   X(INT_OR, "")                             \
   X(INT_NOT, "")                            \
   X(FLOAT_NOT, "")                          \
   X(INT_COMPLEMENT, "")                     \
   X(INT_SHR, "")                            \
   X(INT_SHL, "")                            \
   X(LOGICAL_AND, "")                        \
   X(LOGICAL_OR, "")                         \
   X(FLOAT_ADD, "")                          \
   X(FLOAT_SUB, "")                          \
   X(FLOAT_MUL, "")                          \
   X(FLOAT_DIV, "")                          \
   X(FLOAT_NEG, "")                          \
   X(SELECT_VAR, "i")                        \
   X(SELECT_VAR_CREATE, "i")                 \
   X(SELECT_VAR_INDEXED, "")                 \
   X(SELECT_VAR_INDEXED_CREATE, "")          \
   X(LOAD_VAR_INT, "")                       \
   X(LOAD_VAR_FLOAT, "")                     \
   X(LOAD_VAR_STRING, "")                    \
   X(STORE_VAR_INT, "")                      \
   X(STORE_VAR_FLOAT, "")                    \
   X(STORE_VAR_STRING, "")                   \
   X(SELECT_OBJECT, "")                      \
   X(SELECT_NEW_OBJECT, "")                  \
   X(SELECT_FIELD, "i")                      \
   X(SELECT_FIELD_INDEX, "")                 \
   X(LOAD_FIELD_INT, "")                     \
   X(LOAD_FIELD_FLOAT, "")                   \
   X(LOAD_FIELD_STRING, "")                  \
   X(STORE_FIELD_INT, "")                    \
   X(STORE_FIELD_FLOAT, "")                  \
   X(STORE_FIELD_STRING, "")                 \
   X(STRING_TO_INT, "")                      \
   X(STRING_TO_FLOAT, "")                    \
   X(STRING_TO_NONE, "")                     \
   X(FLOAT_TO_INT, "")                       \
   X(FLOAT_TO_STRING, "")                    \
   X(FLOAT_TO_NONE, "")                      \
   X(INT_TO_FLOAT, "")                       \
   X(INT_TO_STRING, "")                      \
   X(INT_TO_NONE, "")                        \
   X(PUSH_INT_CONST, "n")                    \
   X(PUSH_FLOAT_CONST, "F")                  \
   X(PUSH_TAG_CONST, "s")                    \
   X(PUSH_STRING_CONST, "s")                 \
   X(PUSH_IDENT_CONST, "i")                  \
   X(CALL_UNRESOLVED, "iik")                 \
   X(CALL, "iek")                            \
   X(STRING_ADVANCE, "")                     \
   X(STRING_ADVANCE_CHAR, "c")               \
   X(STRING_ADVANCE_UNDERSCORE, "")          \
   X(STRING_ADVANCE_NUL, "")                 \
   X(STRING_REWIND, "")                      \
   X(STRING_REWIND_TERMINATE, "")            \
   X(STRING_COMPARE, "")                     \
   X(PUSH_ARG, "")                           \
   X(PUSH_ARG_FRAME, "")                     \
   X(DEBUG_BREAK, "")                        \
   X(INVALID, "")

namespace Compiler
{
enum CompiledInstructions : U32
{
#define THAUM_OPCODE_ENUM(name, layout) OP_##name,
   THAUM_OPCODE_LIST(THAUM_OPCODE_ENUM)
#undef THAUM_OPCODE_ENUM
   OP_COUNT
};

static_assert(OP_DECLARE_FUNCTION == 0 && OP_RETURN == 11 && OP_SELECT_VAR == 34 &&
                 OP_PUSH_INT_CONST == 63 && OP_CALL == 69 && OP_DEBUG_BREAK == 79 &&
                 OP_INVALID == 80,
              "opcode numbers are stored in compiled files and must not move");

// Call kinds, the third operand of the call opcodes.
enum CallKind : U32
{
   FunctionCall = 0,
   MethodCall = 1,
   ParentCall = 2,
};

// The opcode's name ("PUSH_INT_CONST"), or "?" for a word outside the list.
const char* getOpcodeName(U32 opcode);
// The operand layout string of the list above ("" for a word outside it).
const char* getOpcodeLayout(U32 opcode);
} // namespace Compiler
