"""Writes a tiny choice graph with the six inputs and two outputs the choice
model feeds and reads: a candidate scores the value its first token has in a
table, a slot's characters score the row its unit has in another table.

usage: make_graph.py OUT.onnx TOKEN_SCORES CHAR_ROWS
  TOKEN_SCORES: comma-separated floats, one per token id
  CHAR_ROWS: rows separated by ';', values by ',', one row per unit id
"""
import sys

import numpy as np
from onnx import TensorProto, helper, numpy_helper, save


def main():
    out, token_scores, char_rows = sys.argv[1], sys.argv[2], sys.argv[3]
    scores = np.array([float(v) for v in token_scores.split(",")], dtype=np.float32)
    rows = np.array([[float(v) for v in r.split(",")] for r in char_rows.split(";")], dtype=np.float32)
    one = numpy_helper.from_array(np.array(1, dtype=np.int64), "one")
    table = numpy_helper.from_array(scores, "token_scores")
    chars = numpy_helper.from_array(rows, "char_table")
    nodes = [
        helper.make_node("Add", ["marker_pos", "one"], ["after_marker"]),
        helper.make_node("GatherElements", ["input_ids", "after_marker"], ["first_token"], axis=1),
        helper.make_node("Gather", ["token_scores", "first_token"], ["logits"], axis=0),
        helper.make_node("GatherElements", ["unit_ids", "slot_pos"], ["slot_units"], axis=1),
        helper.make_node("Gather", ["char_table", "slot_units"], ["char_logits"], axis=0),
    ]
    def ints(name, dim):
        return helper.make_tensor_value_info(name, TensorProto.INT64, [1, dim])
    inputs = [ints("input_ids", "n"), ints("attention_mask", "n"), ints("unit_ids", "n"), ints("marker_pos", "m"),
              helper.make_tensor_value_info("marker_mask", TensorProto.BOOL, [1, "m"]), ints("slot_pos", "s")]
    outputs = [helper.make_tensor_value_info("logits", TensorProto.FLOAT, [1, "m"]),
               helper.make_tensor_value_info("char_logits", TensorProto.FLOAT, [1, "s", rows.shape[1]])]
    graph = helper.make_graph(nodes, "choice", inputs, outputs, [one, table, chars])
    model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", 13)])
    model.ir_version = 8
    save(model, out)


main()
